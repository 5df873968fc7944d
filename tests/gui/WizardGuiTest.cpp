// The wizard of dbxfer with its real dialogs: what each shows, Cancel and Quit at each step, Back,
// the refusals, and jobs on links this build cannot run, which end with the failure text and the
// Again dialog.
#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>

#include <fstream>
#include <sstream>

#include "dbtool/logic/DialogCaptions.h"
#include "links/AccessWord.h"
#include "links/JobState.h"
#include "links/Numbering.h"
#include "links/SessionThread.h"
#include "platform/Profile.h"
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
        for (size_t n = 0; n < kSystemSelectionIds.size(); ++n) {
            EXPECT_EQ(LabelOf(dialog, kSystemSelectionIds[n]), kSystemSelectionLabels[n]);
        }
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
        for (size_t n = 0; n < kLinkIds.size(); ++n) {
            EXPECT_EQ(LabelOf(dialog, kLinkIds[n]), kLinkLabels[n]);
        }
        EXPECT_EQ(LabelOf(dialog, kDirectionIds[0]), "Upload To TKX");
        EXPECT_EQ(LabelOf(dialog, kDirectionIds[1]), "Download From TKX");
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
    EXPECT_EQ(g_abAdminPassword.Get(), (AdminPassword{'a', 'b', '1', '2'}));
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

TEST_F(WizardGuiTest, ModemJobFailsAsNotAvailableWithAStoredAccessWord) {
    ASSERT_TRUE(StoreAccessWord("abcdef"));
    m_script.Then("Start", [this] { return ShownProgress(m_wizard) != nullptr; },
                  [this] { PostClick(*ShownProgress(m_wizard), IDC_PROGRESS_START); });
    wxTEST_DIALOG(m_wizard.Run(), ExpectSystemSelection(SYS_TKX70), ExpectConnectionType(CONN_MODEM, 1),
                  ExpectUserInfo(UserInfoInput{"down.usr", "0301234", "", -1}),
                  CExpectMessage("Fail to up/download DB !\nSee Monitor dialog or trace file"), ExpectAgain(false));
    EXPECT_TRUE(m_script.Done()) << m_script.Pending();
    EXPECT_NE(m_wizard.Progress().m_monitorText.Text().find("Modem link is not available in this build."),
              std::string::npos);
    EXPECT_EQ(g_nWizardStep.load(), STEP_EXIT);
    EXPECT_EQ(GetProfile().GetProfileString(kSectionNo, "NO1", ""), "0301234");
}

TEST_F(WizardGuiTest, IsdnJobNeedsNoAccessWordAndFailsAsNotAvailable) {
    m_script.Then("Start", [this] { return ShownProgress(m_wizard) != nullptr; },
                  [this] {
                      CProgressInfoDlg& progress = *ShownProgress(m_wizard);
                      EXPECT_EQ(LabelOf(progress, IDC_PROGRESS_DESTINATION_LABEL), "ISDN Phone No. :");
                      PostClick(progress, IDC_PROGRESS_START);
                  });
    wxTEST_DIALOG(m_wizard.Run(), ExpectSystemSelection(SYS_TKX900), ExpectConnectionType(CONN_ISDN, 0),
                  ExpectUserInfo(UserInfoInput{"up.usr", "0301234", "", -1}),
                  CExpectMessage("Fail to up/download DB !\nSee Monitor dialog or trace file"), ExpectAgain(false));
    EXPECT_TRUE(m_script.Done()) << m_script.Pending();
    EXPECT_FALSE(LoadAccessWord().has_value());
    EXPECT_NE(m_wizard.Progress().m_monitorText.Text().find("ISDN link is not available in this build."),
              std::string::npos);
}

TEST_F(WizardGuiTest, InvalidStepShowsItsMessageOnce) {
    g_nWizardStep.store(4);
    wxTEST_DIALOG(m_nExitCode = RunWizardLoop(m_wizard), CExpectMessage("Invalid Program Step !\nProgram Halted ..."));
    EXPECT_EQ(m_nExitCode, 0);
}

}  // namespace
