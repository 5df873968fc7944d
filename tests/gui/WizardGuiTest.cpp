// The wizard of dbxfer with its real dialogs: what each shows, Cancel and Quit at each step, Back,
// the refusals, and jobs on links this build cannot run, which end with the failure text and the
// Again dialog.
#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/utils.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include <fstream>
#include <sstream>

#include "dbtool/logic/DialogCaptions.h"
#include "dbtool/session/DbSessionThread.h"
#include "links/AccessWord.h"
#include "links/JobState.h"
#include "links/Numbering.h"
#include "platform/Profile.h"
#include "tests/support/SimCapiDriver.h"
#include "platform/ProfileKeys.h"
#include "tests/gui/WizardSteps.h"
#include "transfer/ui/WxText.h"
#include "ui/gui/MonitorDlg.h"
#include "ui/logic/ProgressInfo.h"
#include "ui/logic/SessionResult.h"

namespace {

std::string FileText(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The radio buttons of the first two dialogs: control, caption and the value the choice stores, in
// the order they are laid out, written out here rather than taken from the tables the dialogs are
// built from, so that two rows swapped there show.
struct RadioRow {
    int nId;
    const char* szLabel;
    int nStored;
};
constexpr RadioRow kModelRows[] = {
    {1026, "TKX-900", 0}, {1045, "TKX-900E", 1}, {1027, "TKX-500", 2},     {1028, "TKX-70", 3},
    {1029, "OPAL KORU", 4}, {1030, "TKX-80", 5}, {1031, "OPAL KORU IP", 6},
};
constexpr RadioRow kDirectionRows[] = {{1062, "Upload To TKX", 0}, {1063, "Download From TKX", 1}};
constexpr RadioRow kLinkRows[] = {
    {1026, "ISDN Connection", 0},  {1027, "TCP Connection", 1}, {1045, "Serial Connection", 2},
    {1029, "Modem Connection", 3}, {1030, "USB Connection", 4},
};

// Checks that the group box captioned strGroup holds exactly the rows' buttons, top to bottom.
template <size_t N>
void ExpectRadioGroup(wxWindow& dialog, const std::string& strGroup, const RadioRow (&rows)[N]) {
    SCOPED_TRACE(strGroup);
    wxStaticBox* pBox = nullptr;
    for (wxWindow* pChild : dialog.GetChildren()) {
        auto* pCandidate = dynamic_cast<wxStaticBox*>(pChild);
        if (pCandidate != nullptr && FromWx(pCandidate->GetLabel()) == strGroup) {
            pBox = pCandidate;
        }
    }
    ASSERT_NE(pBox, nullptr) << "no group box with this caption";
    std::vector<wxRadioButton*> apButtons;
    for (wxWindow* pChild : pBox->GetChildren()) {
        if (auto* pButton = dynamic_cast<wxRadioButton*>(pChild)) {
            apButtons.push_back(pButton);
        }
    }
    std::sort(apButtons.begin(), apButtons.end(),
              [](wxRadioButton* a, wxRadioButton* b) { return a->GetPosition().y < b->GetPosition().y; });
    ASSERT_EQ(apButtons.size(), N);
    for (size_t n = 0; n < N; ++n) {
        EXPECT_EQ(apButtons[n]->GetId(), rows[n].nId) << "position " << n;
        EXPECT_EQ(FromWx(apButtons[n]->GetLabel()), rows[n].szLabel) << "position " << n;
    }
}

void CheckButton(wxWindow& dialog, int nId) {
    auto* pButton = dynamic_cast<wxRadioButton*>(dialog.FindWindow(nId));
    ASSERT_NE(pButton, nullptr) << "no radio button " << nId;
    pButton->SetValue(true);
}

class WizardGuiTest : public GuiTest {
protected:
    CDbWizard m_wizard{m_frontEnd, SessionThreadProc};
    CGuiScript m_script;
    int m_nExitCode = -1;
    bool m_bUserInfoAgain = false;
    bool m_bAccessWordCancelled = false;
};

TEST_F(WizardGuiTest, CancelInTheFirstDialogEndsTheProgram) {
    const auto systemSelection = CExpect<CSystemSelectionDlg>([](CSystemSelectionDlg& dialog) {
        EXPECT_EQ(FromWx(dialog.GetTitle()), "System Selection - DataPorter TKX Series System");
        ExpectRadioGroup(dialog, "Select the System", kModelRows);
        EXPECT_EQ(dialog.CheckedModel(), 0) << "an empty profile checks TKX-900";
        return ClickNow(dialog, wxID_CANCEL);
    });
    wxTEST_DIALOG(m_nExitCode = m_wizard.Run(), systemSelection);
    EXPECT_EQ(m_nExitCode, 0);
    EXPECT_EQ(g_nWizardStep.load(), 7);
    EXPECT_FALSE(std::filesystem::exists(ProfileFilePath())) << "Cancel stores nothing";
}

TEST_F(WizardGuiTest, DamagedSystemTypeOpensWithTkx900) {
    WriteProfileInt(kProfSystemType, 9);
    const auto systemSelection = CExpect<CSystemSelectionDlg>([](CSystemSelectionDlg& dialog) {
        EXPECT_EQ(dialog.CheckedModel(), 0);
        return ClickNow(dialog, wxID_OK);
    });
    const auto terminate = CExpect<CConnectionTypeDlg>([](CConnectionTypeDlg& dialog) {
        return ClickNow(dialog, wxID_CANCEL);
    });
    wxTEST_DIALOG(m_wizard.Run(), systemSelection, terminate);
    EXPECT_EQ(ReadProfileInt(kProfSystemType), SYS_TKX900);
}

TEST_F(WizardGuiTest, TerminateInTheConnectionType) {
    const auto connectionType = CExpect<CConnectionTypeDlg>([](CConnectionTypeDlg& dialog) {
        EXPECT_EQ(FromWx(dialog.GetTitle()), " Connection Type -  DataPorter TKX Series System");
        ExpectRadioGroup(dialog, "Database Up/Down Selection", kDirectionRows);
        ExpectRadioGroup(dialog, "Connection Type", kLinkRows);
        EXPECT_EQ(LabelOf(dialog, wxID_OK), "Select");
        EXPECT_EQ(LabelOf(dialog, wxID_CANCEL), "Terminate");
        EXPECT_EQ(dialog.CheckedLink(), CONN_ISDN);
        EXPECT_EQ(dialog.CheckedDirection(), 0);
        return ClickNow(dialog, wxID_CANCEL);
    });
    wxTEST_DIALOG(m_nExitCode = m_wizard.Run(), ExpectSystemSelection(SYS_OPALKORU), connectionType);
    EXPECT_EQ(m_nExitCode, 0);
    EXPECT_EQ(ReadProfileInt(kProfSystemType), SYS_OPALKORU);
    EXPECT_EQ(g_nWizardStep.load(), 7);
}

TEST_F(WizardGuiTest, EachModelButtonStoresItsSystemType) {
    for (const RadioRow& row : kModelRows) {
        SCOPED_TRACE(row.szLabel);
        const auto systemSelection = CExpect<CSystemSelectionDlg>([&row](CSystemSelectionDlg& dialog) {
            CheckButton(dialog, row.nId);
            return ClickNow(dialog, wxID_OK);
        });
        const auto terminate = CExpect<CConnectionTypeDlg>([](CConnectionTypeDlg& dialog) {
            return ClickNow(dialog, wxID_CANCEL);
        });
        wxTEST_DIALOG(m_wizard.Run(), systemSelection, terminate);
        EXPECT_EQ(ReadProfileInt(kProfSystemType, -1), row.nStored);
    }
}

TEST_F(WizardGuiTest, EachLinkAndDirectionButtonStoresItsValue) {
    for (size_t n = 0; n < std::size(kLinkRows); ++n) {
        const RadioRow& link = kLinkRows[n];
        const RadioRow& direction = kDirectionRows[n % 2];
        SCOPED_TRACE(std::string(link.szLabel) + ", " + direction.szLabel);
        const auto connectionType = CExpect<CConnectionTypeDlg>([&](CConnectionTypeDlg& dialog) {
            CheckButton(dialog, link.nId);
            CheckButton(dialog, direction.nId);
            return ClickNow(dialog, wxID_OK);
        });
        // TKX-900 has every link.
        wxTEST_DIALOG(m_wizard.Run(), ExpectSystemSelection(SYS_TKX900), connectionType, ExpectUserInfoQuit());
        EXPECT_EQ(ReadProfileInt(kProfConnectionType, -1), link.nStored);
        EXPECT_EQ(ReadProfileInt(kProfUpDownSelect, -1), direction.nStored);
    }
}

TEST_F(WizardGuiTest, LinkTheModelDoesNotHaveIsRefusedAndTheDialogStays) {
    const auto connectionType = CExpect<CConnectionTypeDlg>([](CConnectionTypeDlg& dialog) {
        dynamic_cast<wxRadioButton*>(dialog.FindWindow(kLinkIds[CONN_USB]))->SetValue(true);
        EXPECT_EQ(ClickNow(dialog, wxID_OK), 0) << "the dialog stays open";
        EXPECT_EQ(g_nWizardStep.load(), STEP_CONNECTION_TYPE);
        EXPECT_EQ(ReadProfileInt(kProfConnectionType, -1), -1) << "nothing is stored";
        dynamic_cast<wxRadioButton*>(dialog.FindWindow(kLinkIds[CONN_TCP]))->SetValue(true);
        return ClickNow(dialog, wxID_OK);
    });
    wxTEST_DIALOG(m_wizard.Run(), ExpectSystemSelection(SYS_TKX80), connectionType,
                  CExpectMessage("In TKX-80 System, this type is not supported ! "), ExpectUserInfoQuit());
    EXPECT_EQ(ReadProfileInt(kProfConnectionType), CONN_TCP);
}

TEST_F(WizardGuiTest, UserInformationOpensWithTheFocusOnTheFirstControlTheUserEdits) {
    // The read-only System field shows the model; the focus and its caret go to the file name.
    CUserInfoModel model;
    auto* pDialog = new CUserInfoDlg(model);
    pDialog->Show();
    wxWindow* pFocus = nullptr;
    for (int n = 0; n < 200 && pFocus == nullptr; ++n) {
        wxYield();
        wxMilliSleep(5);
        pFocus = wxWindow::FindFocus();
    }
    ASSERT_NE(pFocus, nullptr);
    EXPECT_EQ(pFocus->GetId(), IDC_USERINFO_FILE_NAME);
    pDialog->Destroy();
    wxYield();
}

TEST_F(WizardGuiTest, UserInformationShowsTheLinkAndChecksItsEntries) {
    const auto userInfo = CExpect<CUserInfoDlg>([](CUserInfoDlg& dialog) {
        EXPECT_EQ(FromWx(dialog.GetTitle()), " User Information - DataPorter TKX Series System");
        EXPECT_EQ(LabelOf(dialog, IDC_USERINFO_FILE_LABEL), "Upload DB File");
        EXPECT_EQ(LabelOf(dialog, IDC_USERINFO_DESTINATION_LABEL), "Destination No. :");
        EXPECT_FALSE(IsControlEnabled(dialog, IDC_USERINFO_DESTINATION));
        EXPECT_TRUE(IsControlEnabled(dialog, IDC_USERINFO_PORT));
        EXPECT_TRUE(IsControlEnabled(dialog, IDC_USERINFO_BAUD));
        EXPECT_FALSE(IsControlEnabled(dialog, IDC_USERINFO_SETTINGS));
        EXPECT_FALSE(IsControlEnabled(dialog, IDC_USERINFO_TEST_METHOD));
        auto* pBaud = dynamic_cast<wxChoice*>(dialog.FindWindow(IDC_USERINFO_BAUD));
        EXPECT_EQ(pBaud->GetCount(), 5u) << "TKX-500 offers no 38400";
        EXPECT_EQ(pBaud->GetStringSelection(), "19200");
        EXPECT_EQ(ValueOf(dialog, IDC_USERINFO_SYSTEM_NAME), "TKX-500");
        EXPECT_EQ(ValueOf(dialog, IDC_USERINFO_FILE_NAME), ".USR");

        ClickNow(dialog, wxID_OK);  // ".USR" is refused
        TypeInto(dialog, IDC_USERINFO_FILE_NAME, "site.usr");
        TypeInto(dialog, IDC_USERINFO_ADMIN_PASSWORD, "abc");
        ClickNow(dialog, wxID_OK);  // three characters are refused
        EXPECT_EQ(g_nWizardStep.load(), STEP_USER_INFO);
        TypeInto(dialog, IDC_USERINFO_ADMIN_PASSWORD, "ab12");
        dynamic_cast<wxChoice*>(dialog.FindWindow(IDC_USERINFO_PORT))->SetSelection(2);
        return ClickNow(dialog, wxID_OK);
    });
    m_script.Then(
        "the progress dialog shows the serial job", [this] { return ShownProgress(m_wizard) != nullptr; },
        [this] {
            CProgressInfoDlg& progress = *ShownProgress(m_wizard);
            EXPECT_EQ(LabelOf(progress, IDC_PROGRESS_DESTINATION_LABEL), "COM Port :");
            EXPECT_EQ(LabelOf(progress, IDC_PROGRESS_DESTINATION), "COM3, 19200 bps");
            EXPECT_EQ(LabelOf(progress, IDC_PROGRESS_FILE_NAME), "site.usr");
            PostClick(progress, IDC_PROGRESS_QUIT);
        });
    wxTEST_DIALOG(m_wizard.Run(), ExpectSystemSelection(SYS_TKX500), ExpectConnectionType(CONN_SERIAL, 0), userInfo,
                  CExpectMessage("First binary file name is not specified !"),
                  CExpectMessage("The length of ADMIN PASSWORD must be 4 or 0!"));
    EXPECT_TRUE(m_script.Done()) << m_script.Pending();
    EXPECT_EQ(g_nWizardStep.load(), STEP_EXIT);
    EXPECT_TRUE(g_abAdminPassword.Get() == (AdminPassword{'a', 'b', '1', '2'})) << "another password was kept";
    EXPECT_EQ(ReadProfileInt(kProfPortNumber), 2);
    EXPECT_EQ(FileText(ProfileFilePath()).find("ab12"), std::string::npos) << "the password reached the profile";
}

TEST_F(WizardGuiTest, QuitAndBackInTheProgressDialog) {
    m_script
        .Then("the progress dialog opens idle beside the monitor", [this] { return ShownProgress(m_wizard) != nullptr; },
              [this] {
                  CProgressInfoDlg& progress = *ShownProgress(m_wizard);
                  EXPECT_EQ(FromWx(progress.GetTitle()), " Progress & Information - DataPorter TKX Series System");
                  for (int nId : {IDC_PROGRESS_START, IDC_PROGRESS_BACK, IDC_PROGRESS_MONITOR, IDC_PROGRESS_QUIT}) {
                      EXPECT_TRUE(IsControlEnabled(progress, nId)) << nId;
                  }
                  EXPECT_EQ(LabelOf(progress, IDC_PROGRESS_DESTINATION_LABEL), "IP Address :");
                  EXPECT_EQ(LabelOf(progress, IDC_PROGRESS_DESTINATION), "10.1.2.3");
                  EXPECT_EQ(LabelOf(progress, IDC_PROGRESS_STATUS), "BEGINNING");
                  EXPECT_EQ(LabelOf(progress, IDC_PROGRESS_VERSION), "Unknown");
                  EXPECT_EQ(LabelOf(progress, IDC_PROGRESS_TOTAL), "1507328");
                  ASSERT_NE(progress.Monitor(), nullptr);
                  EXPECT_TRUE(progress.Monitor()->IsShown());
                  // The range line logged as the dialog opened is replaced by the banner.
                  EXPECT_EQ(progress.Monitor()->ShownText(), std::string(kDbBannerShown));
                  EXPECT_NE(FileText(TraceFilePath()).find("DB Address = 0x10000000, DB Size = 0x170000"),
                            std::string::npos);
                  PostClick(progress, IDC_PROGRESS_BACK);
              })
        .Then("back in the progress dialog after Back",
              [this] { return m_bUserInfoAgain && ShownProgress(m_wizard) != nullptr; },
              [this] { PostClick(*ShownProgress(m_wizard), IDC_PROGRESS_QUIT); });
    const UserInfoInput input{"site.usr", "10.1.2.3", "", -1};
    const auto userInfoAgain = CExpect<CUserInfoDlg>([this](CUserInfoDlg& dialog) {
        m_bUserInfoAgain = true;
        // The second visit shows what the first one stored.
        EXPECT_EQ(ValueOf(dialog, IDC_USERINFO_FILE_NAME), "site.usr");
        EXPECT_EQ(ValueOf(dialog, IDC_USERINFO_DESTINATION), "10.1.2.3");
        return ClickNow(dialog, wxID_OK);
    });
    wxTEST_DIALOG(m_nExitCode = m_wizard.Run(), ExpectSystemSelection(SYS_TKX900),
                  ExpectConnectionType(CONN_TCP, 1), ExpectUserInfo(input), userInfoAgain);
    EXPECT_TRUE(m_script.Done()) << m_script.Pending();
    EXPECT_EQ(m_nExitCode, 0);
    EXPECT_EQ(g_nWizardStep.load(), STEP_EXIT);
    EXPECT_EQ(FindShownWindow(kMonitorCaption), nullptr) << "Quit closes the monitor";
}

TEST_F(WizardGuiTest, CloseBoxOfTheIdleProgressDialogEndsTheProgram) {
    m_script.Then("close the idle progress dialog", [this] { return ShownProgress(m_wizard) != nullptr; },
                  [this] { PostClose(*ShownProgress(m_wizard)); });
    wxTEST_DIALOG(m_nExitCode = m_wizard.Run(), ExpectSystemSelection(SYS_TKX70), ExpectConnectionType(CONN_TCP, 0),
                  ExpectUserInfo(UserInfoInput{"site.usr", "10.1.2.3", "", -1}));
    EXPECT_TRUE(m_script.Done()) << m_script.Pending();
    EXPECT_EQ(m_nExitCode, 0);
    EXPECT_EQ(g_nWizardStep.load(), STEP_EXIT);
    EXPECT_EQ(g_nResultCode.load(), -1) << "no session ran";
    EXPECT_EQ(FindShownWindow(kMonitorCaption), nullptr) << "the monitor closes with it";
}

TEST_F(WizardGuiTest, UsbJobAsksForTheAccessWordAndFailsWithoutADevice) {
    m_script.Then("Start", [this] { return ShownProgress(m_wizard) != nullptr; },
                  [this] { PostClick(*ShownProgress(m_wizard), IDC_PROGRESS_START); });
    const auto again = CExpect<CAgainDlg>([this](CAgainDlg& dialog) {
        // The failure was logged in the monitor's text before the box came.
        const std::string& strText = m_wizard.Progress().m_monitorText.Text();
        EXPECT_NE(strText.find("Connecting to USB port...Fail\r\n"), std::string::npos) << strText;
        return ClickNow(dialog, wxID_OK);
    });
    wxTEST_DIALOG(m_nExitCode = m_wizard.Run(), ExpectSystemSelection(SYS_TKX900), ExpectConnectionType(CONN_USB, 0),
                  ExpectUserInfo(UserInfoInput{}), ExpectAccessWord({"abc", "secret"}),
                  CExpectMessage("The access word must be six lower-case letters (a to z)."),
                  CExpectMessage("Fail to up/download DB !\nSee Monitor dialog or trace file"), again,
                  ExpectSystemSelectionCancel());
    EXPECT_TRUE(m_script.Done()) << m_script.Pending();
    EXPECT_EQ(m_nExitCode, 0);
    EXPECT_EQ(g_nResultCode.load(), 1);
    const std::optional<std::string> strWord = LoadAccessWord();
    EXPECT_TRUE(strWord && *strWord == "secret") << "the access word was not stored";
    EXPECT_EQ(FileText(TraceFilePath()).find("secret"), std::string::npos) << "the access word reached the trace";
    EXPECT_EQ(FileText(ProfileFilePath()).find("secret"), std::string::npos) << "the access word reached the profile";
}

TEST_F(WizardGuiTest, CancelledAccessWordStartsNoJob) {
    m_script
        .Then("Start", [this] { return ShownProgress(m_wizard) != nullptr; },
              [this] { PostClick(*ShownProgress(m_wizard), IDC_PROGRESS_START); })
        .Then("idle again", [this] { return m_bAccessWordCancelled && ShownProgress(m_wizard) != nullptr; },
              [this] {
                  CProgressInfoDlg& progress = *ShownProgress(m_wizard);
                  EXPECT_FALSE(g_bBusy.load());
                  for (int nId : {IDC_PROGRESS_START, IDC_PROGRESS_BACK, IDC_PROGRESS_QUIT}) {
                      EXPECT_TRUE(IsControlEnabled(progress, nId)) << nId;
                  }
                  PostClick(progress, IDC_PROGRESS_QUIT);
              });
    const auto cancelAccessWord = CExpect<CAccessWordDlg>([this](CAccessWordDlg& dialog) {
        m_bAccessWordCancelled = true;
        return ClickNow(dialog, wxID_CANCEL);
    });
    wxTEST_DIALOG(m_wizard.Run(), ExpectSystemSelection(SYS_TKX900), ExpectConnectionType(CONN_SERIAL, 0),
                  ExpectUserInfo(UserInfoInput{}), cancelAccessWord);
    EXPECT_TRUE(m_script.Done()) << m_script.Pending();
    EXPECT_FALSE(LoadAccessWord().has_value());
    EXPECT_EQ(g_nResultCode.load(), -1) << "no session ran";
    EXPECT_EQ(g_nWizardStep.load(), STEP_EXIT);
}

TEST_F(WizardGuiTest, IsdnJobNeedsNoAccessWordAndFailsWithoutCapi) {
    CSimCapiController controller;
    CSimCapiDriver noCapi(controller, false);
    SetCapiDriver(&noCapi);
    m_script.Then("Start", [this] { return ShownProgress(m_wizard) != nullptr; },
                  [this] {
                      CProgressInfoDlg& progress = *ShownProgress(m_wizard);
                      EXPECT_EQ(LabelOf(progress, IDC_PROGRESS_DESTINATION_LABEL), "ISDN Phone No. :");
                      PostClick(progress, IDC_PROGRESS_START);
                  });
    wxTEST_DIALOG(m_wizard.Run(), ExpectSystemSelection(SYS_TKX900), ExpectConnectionType(CONN_ISDN, 0),
                  ExpectUserInfo(UserInfoInput{"up.usr", "0301234", "", -1}),
                  CExpectMessage("Fail to up/download DB !\nSee Monitor dialog or trace file"),
                  CExpectMessage("ERROR : CAPI is not installed !"), ExpectAgain(false));
    SetCapiDriver(nullptr);
    EXPECT_TRUE(m_script.Done()) << m_script.Pending();
    EXPECT_FALSE(LoadAccessWord().has_value());
    EXPECT_EQ(g_nResultCode.load(), 4);
}

TEST_F(WizardGuiTest, InvalidStepShowsItsMessageOnce) {
    g_nWizardStep.store(4);
    wxTEST_DIALOG(m_nExitCode = RunWizardLoop(m_wizard), CExpectMessage("Invalid Program Step !\nProgram Halted ..."));
    EXPECT_EQ(m_nExitCode, 0);
}

}  // namespace
