// The wizard of swxfer with its real dialogs: the model step with the board warning (once per run,
// in the system's language), the link step with its hints and refusals, the image step, and how
// the progress dialog ends a job: the Wait dialog after a flashed image, the failure text otherwise.
#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/uiaction.h>

#include <chrono>
#include <fstream>

#include "links/AccessWord.h"
#include "links/JobState.h"
#include "links/Numbering.h"
#include "platform/ModemDevices.h"
#include "platform/Profile.h"
#include "platform/ProfileKeys.h"
#include "tests/gui/GuiTestSupport.h"
#include "transfer/ui/WxText.h"
#include "ui/gui/AgainDlg.h"
#include "ui/gui/ModemConfigDlg.h"
#include "ui/gui/MonitorDlg.h"
#include "ui/gui/ProgressInfoDlg.h"
#include "ui/logic/ModemStart.h"
#include "upgrade/gui/BoardWarningDlg.h"
#include "upgrade/gui/ImageSelectionDlg.h"
#include "upgrade/gui/UpgradeConnectionTypeDlg.h"
#include "upgrade/gui/UpgradeSystemSelectionDlg.h"
#include "upgrade/gui/UpgradeWizard.h"
#include "upgrade/gui/WaitDlg.h"

namespace {

constexpr const char* kEnglishTitle = "# Please check what kind of KQX Board is!";
constexpr const char* kEnglishText =
    "If the main board isn't KQXN and you upgrade the version 3.7 or later, the system will shut down. So, you "
    "should replace KQX by KQXN";

void CheckRadio(wxWindow& dialog, int nId) {
    auto* pButton = dynamic_cast<wxRadioButton*>(dialog.FindWindow(nId));
    ASSERT_NE(pButton, nullptr) << "no radio button " << nId;
    pButton->SetValue(true);
}

// Clicks a link's radio button as the user does (the hint follows the click).
void ClickRadio(wxWindow& dialog, int nId) {
    CheckRadio(dialog, nId);
    wxCommandEvent click(wxEVT_RADIOBUTTON, nId);
    click.SetEventObject(dialog.FindWindow(nId));
    dialog.FindWindow(nId)->ProcessWindowEvent(click);
}

// Whether a key pressed now reaches the dialog: it is the active window (the X server has given it
// the focus, so it is mapped), and the focus is on it or on one of its controls.
bool HasTheKeyboard(wxDialog& dialog) {
    wxWindow* pFocus = wxWindow::FindFocus();
    return dialog.IsActive() && pFocus != nullptr && (pFocus == &dialog || dialog.IsDescendant(pFocus));
}

// Shows the dialog and presses Escape on the keyboard (through the X server, as a user does), then
// runs the events until the dialog has closed. Returns its return code. A key pressed before the
// dialog is mapped and focused goes to no window, so the press waits for both.
int PressEscapeOn(wxDialog& dialog) {
    dialog.Show();
    dialog.Raise();
    wxUIActionSimulator input;
    const auto tFocusLimit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!HasTheKeyboard(dialog) && std::chrono::steady_clock::now() < tFocusLimit) {
        // Without a window manager the keyboard follows the pointer: put it on the dialog.
        input.MouseMove(dialog.GetScreenRect().GetPosition() + wxPoint(5, 5));
        dialog.SetFocus();
        wxYield();
        wxMilliSleep(10);
    }
    EXPECT_TRUE(HasTheKeyboard(dialog)) << "the dialog was not shown with the keyboard's focus";
    input.Char(WXK_ESCAPE);
    const auto tCloseLimit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (dialog.IsShown() && std::chrono::steady_clock::now() < tCloseLimit) {
        wxYield();
        wxMilliSleep(10);
    }
    EXPECT_FALSE(dialog.IsShown()) << "Escape did not close the dialog";
    return dialog.GetReturnCode();
}

CExpect<CUpgradeSystemSelectionDlg> ExpectModel(int nSystemType) {
    return CExpect<CUpgradeSystemSelectionDlg>([nSystemType](CUpgradeSystemSelectionDlg& dialog) {
        EXPECT_EQ(FromWx(dialog.GetTitle()), "System Selection - Upgrade TKX Series System");
        CheckRadio(dialog, 1026 + nSystemType);
        return ClickNow(dialog, wxID_OK);
    });
}

CExpect<CUpgradeConnectionTypeDlg> ExpectLink(int nLinkId) {
    return CExpect<CUpgradeConnectionTypeDlg>([nLinkId](CUpgradeConnectionTypeDlg& dialog) {
        ClickRadio(dialog, nLinkId);
        return ClickNow(dialog, wxID_OK);
    });
}

CExpect<CUpgradeConnectionTypeDlg> ExpectLinkTerminate() {
    return CExpect<CUpgradeConnectionTypeDlg>(
        [](CUpgradeConnectionTypeDlg& dialog) { return ClickNow(dialog, wxID_CANCEL); });
}

CExpect<CImageSelectionDlg> ExpectImage(const std::string& strFile, const std::string& strDestination) {
    return CExpect<CImageSelectionDlg>([strFile, strDestination](CImageSelectionDlg& dialog) {
        EXPECT_EQ(FromWx(dialog.GetTitle()), " User Information - Upgrade TKX Series System");
        TypeInto(dialog, IDC_IMAGE_FILE_NAME, strFile);
        TypeInto(dialog, IDC_IMAGE_DESTINATION, strDestination);
        TypeInto(dialog, IDC_IMAGE_ADMIN_PASSWORD, "7x3k");
        return ClickNow(dialog, wxID_OK);
    });
}

CExpect<CAgainDlg> ExpectUpgradeAgain(bool bYes) {
    return CExpect<CAgainDlg>([bYes](CAgainDlg& dialog) {
        EXPECT_EQ(FromWx(dialog.GetTitle()), "Again - Upgrade TKX Series System");
        return ClickNow(dialog, bYes ? wxID_OK : wxID_CANCEL);
    });
}

class UpgradeWizardGuiTest : public GuiTest {
protected:
    UpgradeWizardGuiTest() : m_traits(kUpgradeToolTraits) { SetProfile(nullptr); }
    ~UpgradeWizardGuiTest() override { SetProfile(nullptr); }

    std::string MakeImage(const std::string& strName) {
        const std::filesystem::path path = m_dir.Path() / strName;
        std::ofstream(path, std::ios::binary) << "QWRTZMLK" << std::string(4000, '\x33');
        return path.string();
    }
    CProgressInfoDlg* ShownProgress() const {
        CProgressInfoDlg* pDialog = m_wizard.ProgressDialog();
        return pDialog != nullptr && pDialog->IsShown() && pDialog->IsEnabled() ? pDialog : nullptr;
    }

    CScopedToolTraits m_traits;
    CFakeSession m_session;
    CUpgradeWizard m_wizard{m_frontEnd, m_session.Proc(), SystemLanguage::English};
    CGuiScript m_script;
    int m_nExitCode = -1;
};

TEST_F(UpgradeWizardGuiTest, BoardWarningComesOnceThenTheLinkStepWithItsHints) {
    int nSelections = 0;
    const auto firstSelection = CExpect<CUpgradeSystemSelectionDlg>([&nSelections](CUpgradeSystemSelectionDlg& dialog) {
        ++nSelections;
        EXPECT_EQ(FromWx(dialog.GetTitle()), "System Selection - Upgrade TKX Series System");
        // TKX-900E stands between TKX-900 and TKX-500 on the screen; the ids follow the numbering.
        const std::pair<int, const char*> buttons[] = {{1026, "TKX-900"}, {1027, "TKX-500"}, {1028, "TKX-900E"},
                                                       {1029, "TKX-70"},  {1030, "OPAL KORU"}, {1031, "TKX-80"},
                                                       {1032, "OPAL KORU IP"}};
        for (const auto& [nId, szLabel] : buttons) {
            EXPECT_EQ(LabelOf(dialog, nId), szLabel);
        }
        EXPECT_EQ(dialog.CheckedSystemType(), 0) << "an empty profile checks TKX-900";
        return ClickNow(dialog, wxID_OK);
    });
    const auto warning = CExpect<CBoardWarningDlg>([](CBoardWarningDlg& dialog) {
        EXPECT_EQ(FromWx(dialog.GetTitle()), "Warning");
        EXPECT_EQ(LabelOf(dialog, IDC_BOARD_WARNING_TITLE), kEnglishTitle);
        EXPECT_EQ(FromWx(dialog.FindWindow(IDC_BOARD_WARNING_TEXT)->GetLabel()).find("If the main board isn't KQXN"),
                  0u);
        return ClickNow(dialog, wxID_OK);
    });
    const auto secondSelection = CExpect<CUpgradeSystemSelectionDlg>([&nSelections](CUpgradeSystemSelectionDlg& dialog) {
        ++nSelections;
        return ClickNow(dialog, wxID_OK);  // TKX-900 again: no warning now
    });
    const auto connectionType = CExpect<CUpgradeConnectionTypeDlg>([](CUpgradeConnectionTypeDlg& dialog) {
        EXPECT_EQ(FromWx(dialog.GetTitle()), " Connection Type - Upgrade TKX Series System");
        const std::pair<int, const char*> links[] = {{1026, "ISDN Connection"}, {1027, "TCP Connection"},
                                                     {1045, "Serial Connection"}, {1029, "Modem Connection"},
                                                     {1028, "USB Connection"}};
        for (const auto& [nId, szLabel] : links) {
            EXPECT_EQ(LabelOf(dialog, nId), szLabel);
        }
        EXPECT_EQ(LabelOf(dialog, IDC_CONNECTION_HINT),
                  "You Selected ISDN Connection \nYour PC must have ISDN card.\n Or, you can't progress this work");
        ClickRadio(dialog, 1027);
        EXPECT_EQ(LabelOf(dialog, IDC_CONNECTION_HINT),
                  "You Selected FTP Connection \nYour PC must have LAN card. \n Or, you can't progress this work");
        return ClickNow(dialog, wxID_CANCEL);
    });
    wxTEST_DIALOG(m_nExitCode = m_wizard.Run(), firstSelection, warning, secondSelection, connectionType);
    EXPECT_EQ(nSelections, 2);
    EXPECT_EQ(m_nExitCode, 0);
    EXPECT_EQ(g_nWizardStep.load(), STEP_EXIT);
    EXPECT_EQ(ReadProfileInt(kProfSystemType), 0);
    EXPECT_TRUE(std::filesystem::exists(ProfileDirectory() / "UpgradeTKX.ini")) << "the upgrade tool's own profile";
}

TEST_F(UpgradeWizardGuiTest, KoreanWarningsEscapeGoesStraightToTheLinkStepWhichRefusesUsbOnTkx80) {
    CUpgradeWizard wizard(m_frontEnd, m_session.Proc(), SystemLanguage::Korean);
    const auto warning = CExpect<CBoardWarningDlg>([](CBoardWarningDlg& dialog) {
        EXPECT_EQ(FromWx(dialog.GetTitle()), "주의");
        EXPECT_EQ(LabelOf(dialog, IDC_BOARD_WARNING_TITLE), "# TKX-900 KQX 종류를 반드시 확인하세요!");
        return PressEscapeOn(dialog);
    });
    // The link step after Escape (not the System Selection again, as after "OK"); then back to a
    // TKX-80 through a second run of the step loop.
    const auto terminate = ExpectLinkTerminate();
    wxTEST_DIALOG(wizard.Run(), ExpectModel(0), warning, terminate);
    EXPECT_EQ(g_nWizardStep.load(), STEP_EXIT);

    const auto refused = CExpect<CUpgradeConnectionTypeDlg>([](CUpgradeConnectionTypeDlg& dialog) {
        ClickRadio(dialog, 1028);
        ClickNow(dialog, wxID_OK);
        EXPECT_TRUE(dialog.IsModal() || dialog.GetReturnCode() == 0) << "the dialog stays";
        return ClickNow(dialog, wxID_CANCEL);
    });
    wxTEST_DIALOG(wizard.Run(), ExpectModel(5), refused,
                  CExpectMessage("In TKX-80 System, this type is not supported ! "));
    EXPECT_EQ(ReadProfileInt(kProfConnectionType), CONN_ISDN) << "the refused link is not stored";
}

TEST_F(UpgradeWizardGuiTest, TheWarningsCloseBoxGoesStraightToTheLinkStep) {
    const auto warning = CExpect<CBoardWarningDlg>([](CBoardWarningDlg& dialog) {
        dialog.Close();
        return dialog.GetReturnCode();
    });
    wxTEST_DIALOG(m_wizard.Run(), ExpectModel(0), warning, ExpectLinkTerminate());
    EXPECT_EQ(g_nWizardStep.load(), STEP_EXIT);
}

TEST_F(UpgradeWizardGuiTest, WaitDialogAfterAFlashedImageFailureTextOtherwise) {
    const std::string strImage = MakeImage("AB66.BIN");
    m_session.SetBody([] { g_strVersion.Set("QV3.7A"); });
    bool bSecondJob = false;
    m_script
        .Then("the progress dialog shows the image", [this] { return ShownProgress() != nullptr; },
              [this, strImage] {
                  CProgressInfoDlg& progress = *ShownProgress();
                  EXPECT_EQ(FromWx(progress.GetTitle()), " Progress & Information - Upgrade TKX Series System");
                  EXPECT_EQ(LabelOf(progress, IDC_PROGRESS_FILE_LABEL), "File Name");
                  EXPECT_EQ(LabelOf(progress, IDC_PROGRESS_FILE_NAME), strImage);
                  EXPECT_EQ(LabelOf(progress, IDC_PROGRESS_SYSTEM_NAME), "TKX-70");
                  EXPECT_EQ(LabelOf(progress, IDC_PROGRESS_TOTAL), "4008");
                  ASSERT_NE(progress.Monitor(), nullptr);
                  EXPECT_EQ(progress.Monitor()->ShownText(),
                            " \n               ===============================\n"
                            "                   Upgrade monitor ver 1.0\n"
                            "               ===============================\n");
                  PostClick(progress, IDC_PROGRESS_START);
              })
        .Then("the session runs", [this] { return m_session.BodyDone(); }, [this] { m_session.Release(true, 0); })
        .Then("the second job's progress dialog", [this, &bSecondJob] { return bSecondJob && ShownProgress(); },
              [this] { PostClick(*ShownProgress(), IDC_PROGRESS_START); });
    const auto wait = CExpect<CWaitDlg>([](CWaitDlg& dialog) {
        EXPECT_EQ(FromWx(dialog.GetTitle()), " Wait - Upgrade TKX Series System");
        EXPECT_EQ(LabelOf(dialog, IDC_WAIT_MESSAGE).find("KQX SW가 성공적으로 전송되었습니다."), 0u);
        return wxID_OK;
    });
    const auto again = CExpect<CAgainDlg>([this, &bSecondJob](CAgainDlg& dialog) {
        EXPECT_EQ(FromWx(dialog.GetTitle()), "Again - Upgrade TKX Series System");
        m_session.Release(false, 0);  // the next job fails
        bSecondJob = true;
        return ClickNow(dialog, wxID_CANCEL);
    });
    wxTEST_DIALOG(m_wizard.Run(), ExpectModel(3), ExpectLink(1027), ExpectImage(strImage, "10.9.8.7"), wait, again);
    EXPECT_TRUE(bSecondJob);
    wxTEST_DIALOG(m_nExitCode = m_wizard.Run(), ExpectModel(3), ExpectLink(1027),
                  ExpectImage(strImage, "10.9.8.7"),
                  CExpectMessage("Fail to upgrade KQ S/W !\nSee Monitor dialog or trace file"),
                  ExpectUpgradeAgain(false));
    EXPECT_TRUE(m_script.Done()) << m_script.Pending();
    EXPECT_EQ(m_nExitCode, 0);
    EXPECT_EQ(g_nWizardStep.load(), STEP_EXIT);
    std::ifstream profile(ProfileDirectory() / "UpgradeTKX.ini");
    const std::string strProfile((std::istreambuf_iterator<char>(profile)), std::istreambuf_iterator<char>());
    EXPECT_NE(strProfile.find("BINFileName="), std::string::npos);
    EXPECT_EQ(strProfile.find("7x3k"), std::string::npos) << "the password is never stored";
}

TEST_F(UpgradeWizardGuiTest, AModemJobStartsWithTheModemConfigurationAndNoModemMeansNoJob) {
    struct Case {
        const char* szName;
        bool bModemListed;
        int nAnswer;            // in the Modem Configuration dialog
        const char* szWarning;  // the message that follows it, or none
    };
    const Case cases[] = {
        {"Cancel in the dialog", true, wxID_CANCEL, nullptr},
        {"no modem configured", false, wxID_OK, kModemNotConfiguredText},
    };
    const std::string strImage = MakeImage("AB66.BIN");
    ASSERT_TRUE(StoreAccessWord("abcdef"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        GetProfile().WriteProfileString(kSectionModemDevices, "Modem1", c.bModemListed ? "Office modem|/dev/ttyACM0" : "");
        WriteProfileInt(kProfModem, c.bModemListed ? 0 : -1);
        bool bConfigShown = false;
        CGuiScript script;
        script
            .Then("Start", [this] { return ShownProgress() != nullptr; },
                  [this] { PostClick(*ShownProgress(), IDC_PROGRESS_START); })
            .Then("idle again",
                  [&] { return bConfigShown && ShownProgress() != nullptr &&
                               IsControlEnabled(*ShownProgress(), IDC_PROGRESS_START); },
                  [this] { PostClick(*ShownProgress(), IDC_PROGRESS_QUIT); });
        const auto config = CExpect<CModemConfigDlg>([&](CModemConfigDlg& dialog) {
            bConfigShown = true;
            return ClickNow(dialog, c.nAnswer);
        });
        if (c.szWarning != nullptr) {
            wxTEST_DIALOG(m_wizard.Run(), ExpectModel(3), ExpectLink(1029), ExpectImage(strImage, "5550123"), config,
                          CExpectMessage(c.szWarning));
        } else {
            wxTEST_DIALOG(m_wizard.Run(), ExpectModel(3), ExpectLink(1029), ExpectImage(strImage, "5550123"), config);
        }
        EXPECT_TRUE(script.Done()) << script.Pending();
        EXPECT_FALSE(m_session.BodyDone()) << "no session ran";
        EXPECT_EQ(g_nWizardStep.load(), STEP_EXIT);
        EXPECT_EQ(g_hModemComm.load(), -1) << "no call was placed";
    }
}

}  // namespace
