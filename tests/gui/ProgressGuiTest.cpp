// The progress dialog during a job, with a session the test steers: the buttons while a job runs,
// the monitor's lines (also when it is opened late), the "File Transferring" window, a session's
// message box, and the quit confirmation of an ISDN job.
#include <gtest/gtest.h>

#include <chrono>

#include "dbtool/logic/DialogCaptions.h"
#include "links/JobState.h"
#include "links/Numbering.h"
#include "links/StatusLog.h"
#include "platform/FrontEnd.h"
#include "tests/gui/WizardSteps.h"
#include "transfer/ui/FileTransferDlg.h"
#include "transfer/ui/FileTransferLayout.h"
#include "transfer/ui/PercentStatic.h"
#include "transfer/ui/WxText.h"
#include "ui/gui/MonitorDlg.h"
#include "ui/gui/QuitConfirmDlg.h"
#include "ui/logic/MonitorText.h"
#include "ui/logic/ProgressInfo.h"
#include "ui/logic/SessionResult.h"

namespace {

const std::string kBannerShown = std::string(kDbBannerShown);

class ProgressGuiTest : public GuiTest {
protected:
    CProgressInfoDlg* Progress() { return ShownProgress(m_wizard); }

    void StartWhenShown() {
        m_script.Then("Start", [this] { return Progress() != nullptr; },
                      [this] { PostClick(*Progress(), IDC_PROGRESS_START); });
    }

    CFakeSession m_session;
    CDbWizard m_wizard{m_frontEnd, m_session.Proc()};
    CGuiScript m_script;
};

TEST_F(ProgressGuiTest, WhileAJobRunsOnlyTheMonitorStaysAtHand) {
    m_session.SetBody([this] {
        g_strStatus.Set("NEGOTIATION");
        g_strVersion.Set("V2.10B");
        g_dwCurrentBytes.store(4096);
        m_session.WaitForTest();
    });
    bool bCloseHandled = false;
    m_script
        .Then("the idle dialog", [this] { return Progress() != nullptr; },
              [this] {
                  for (int nId : {IDC_PROGRESS_START, IDC_PROGRESS_BACK, IDC_PROGRESS_QUIT, IDC_PROGRESS_MONITOR}) {
                      EXPECT_TRUE(IsControlEnabled(*Progress(), nId)) << nId;
                  }
                  PostClick(*Progress(), IDC_PROGRESS_START);
              })
        .Then("the timer shows the job state",
              [this] { return m_session.IsWaitingForTest() && LabelOf(*Progress(), IDC_PROGRESS_STATUS) == "NEGOTIATION"; },
              [this, &bCloseHandled] {
                  CProgressInfoDlg& progress = *Progress();
                  EXPECT_EQ(LabelOf(progress, IDC_PROGRESS_VERSION), "V2.10B");
                  EXPECT_EQ(LabelOf(progress, IDC_PROGRESS_CURRENT), "4096");
                  EXPECT_FALSE(IsControlEnabled(progress, IDC_PROGRESS_START));
                  EXPECT_FALSE(IsControlEnabled(progress, IDC_PROGRESS_BACK));
                  EXPECT_FALSE(IsControlEnabled(progress, IDC_PROGRESS_QUIT)) << "Quit is for ISDN jobs only";
                  EXPECT_TRUE(IsControlEnabled(progress, IDC_PROGRESS_MONITOR));
                  EXPECT_TRUE(g_bBusy.load());
                  PostClose(progress);  // the close box does nothing while a job runs
                  // Queued behind the close, so it runs once the close has been handled.
                  progress.CallAfter([&bCloseHandled] { bCloseHandled = true; });
              })
        .Then("the close was ignored", [&bCloseHandled] { return bCloseHandled; },
              [this] {
                  EXPECT_NE(Progress(), nullptr);
                  EXPECT_EQ(g_nWizardStep.load(), STEP_PROGRESS);
                  m_session.Release(true);
              });
    wxTEST_DIALOG(m_wizard.Run(), ExpectSystemSelection(SYS_TKX900), ExpectConnectionType(CONN_TCP, 0),
                  ExpectUserInfo(UserInfoInput{"up.usr", "127.0.0.1", "", -1}),
                  CExpectMessage("Success to up/download DB !"), ExpectAgain(false));
    EXPECT_TRUE(m_script.Done()) << m_script.Pending();
    EXPECT_FALSE(g_bBusy.load());
    EXPECT_EQ(g_nWizardStep.load(), STEP_EXIT);
}

TEST_F(ProgressGuiTest, MonitorShowsTheLinesInOrderAlsoWhenOpenedLate) {
    m_session.SetBody([this] {
        MonitorPrint("Connecting to TCP.");
        MonitorPrint(".");
        MonitorPrint(". ");
        MonitorPrint("NEGO_START");
        m_session.WaitForTest();
        MonitorPrint("..Password is being confirmed");
        MonitorPrint("SERVICE_REQ");
    });
    StartWhenShown();
    m_script
        .Then("the lines reach the open monitor",
              [this] {
                  return m_session.IsWaitingForTest() && Progress()->Monitor() != nullptr &&
                         Progress()->Monitor()->ShownText().find("NEGO_START") != std::string::npos;
              },
              [this] {
                  CMonitorDlg& monitor = *Progress()->Monitor();
                  EXPECT_EQ(monitor.ShownText(), kBannerShown + "Connecting to TCP.\n.. NEGO_START\n");
                  PostClick(monitor, wxID_CANCEL);
              })
        .Then("Cancel closed the monitor",
              [this] { return Progress()->Monitor() == nullptr && FindShownWindow(kMonitorCaption) == nullptr; },
              [this] { m_session.Step(); })
        .Then("more lines came while it was closed", [this] { return m_session.BodyDone(); },
              [this] { PostClick(*Progress(), IDC_PROGRESS_MONITOR); })
        .Then("the monitor opened again", [this] { return Progress()->Monitor() != nullptr; },
              [this] {
                  // The lines logged meanwhile are there, and no banner was added during the job.
                  EXPECT_EQ(Progress()->Monitor()->ShownText(),
                            kBannerShown + "Connecting to TCP.\n.. NEGO_START\n..Password is being confirmedSERVICE_REQ\n");
                  EXPECT_NE(FindShownWindow(kMonitorCaption), nullptr);
                  m_session.Release(false);
              });
    wxTEST_DIALOG(m_wizard.Run(), ExpectSystemSelection(SYS_TKX900), ExpectConnectionType(CONN_TCP, 1),
                  ExpectUserInfo(UserInfoInput{"down.usr", "127.0.0.1", "", -1}),
                  CExpectMessage("Fail to up/download DB !\nSee Monitor dialog or trace file"), ExpectAgain(false));
    EXPECT_TRUE(m_script.Done()) << m_script.Pending();
    EXPECT_EQ(FindShownWindow(kMonitorCaption), nullptr) << "the end of the session closes the monitor";
}

class CCountingCancelSink final : public CTransferCancelSink {
public:
    void OnTransferCancel() override { ++m_nCancels; }
    std::atomic<int> m_nCancels{0};
};

FrontEndNotification TransferText(TransferField field, const std::string& strText) {
    FrontEndNotification notification(NotificationKind::TransferText, strText);
    notification.field = field;
    return notification;
}

TEST_F(ProgressGuiTest, FileTransferringWindowFollowsTheEngineAndReportsCancel) {
    const auto pSink = std::make_shared<CCountingCancelSink>();
    m_session.SetBody([this, pSink] {
        FrontEndNotification open(NotificationKind::TransferOpen);
        open.nTotal = 1000;
        open.pCancelSink = pSink;
        GetFrontEnd().Notify(std::move(open));
        GetFrontEnd().Notify(TransferText(TransferField::Protocol, "Send ZMODEM32"));
        GetFrontEnd().Notify(TransferText(TransferField::FileName, "/data/job & co.usr"));
        GetFrontEnd().Notify(TransferText(TransferField::Status, "  Sub Packet #1"));
        FrontEndNotification progress(NotificationKind::TransferProgress);
        progress.nCurrent = 250;
        progress.nTotal = 1000;
        GetFrontEnd().Notify(std::move(progress));
        m_session.WaitForTest();
        GetFrontEnd().Notify(FrontEndNotification(NotificationKind::TransferClose));
    });
    StartWhenShown();
    m_script
        .Then("the window shows the transfer",
              [this] { return m_session.IsWaitingForTest() && m_frontEnd.TransferWindow() != nullptr; },
              [this] {
                  CFileTransferDlg& window = *m_frontEnd.TransferWindow();
                  EXPECT_EQ(FromWx(window.GetTitle()), " File Transferring - DataPorter TKX Series System");
                  EXPECT_TRUE(window.IsShown());
                  EXPECT_EQ(window.ControlText(IDC_PROTOCOL), "Send ZMODEM32");
                  EXPECT_EQ(window.ControlText(IDC_FILE_NAME), "/data/job & co.usr");
                  EXPECT_EQ(window.ControlText(IDC_TRANSFER_STATUS), "  Sub Packet #1");
                  EXPECT_EQ(window.Percent().Model().Text(), "25%");
                  EXPECT_EQ(LabelOf(window, wxID_CANCEL), "&Cancel");
                  EXPECT_FALSE(window.FindWindow(IDC_TRIED)->IsShown());
                  EXPECT_TRUE(window.FindWindow(IDC_CPS)->IsShown());
                  // Beside it the progress dialog and the monitor stay usable.
                  EXPECT_TRUE(Progress()->IsEnabled());
                  EXPECT_TRUE(Progress()->Monitor()->IsEnabled());
                  PostClick(window, wxID_CANCEL);
              })
        .Then("Cancel reached the engine", [pSink] { return pSink->m_nCancels.load() == 1; },
              [this] { m_session.Step(); })
        .Then("the engine closed the window",
              [this] { return m_session.BodyDone() && m_frontEnd.TransferWindow() == nullptr; },
              [this] { m_session.Release(false); });
    wxTEST_DIALOG(m_wizard.Run(), ExpectSystemSelection(SYS_TKX900), ExpectConnectionType(CONN_TCP, 0),
                  ExpectUserInfo(UserInfoInput{"up.usr", "127.0.0.1", "", -1}),
                  CExpectMessage("Fail to up/download DB !\nSee Monitor dialog or trace file"), ExpectAgain(false));
    EXPECT_TRUE(m_script.Done()) << m_script.Pending();
}

TEST_F(ProgressGuiTest, SessionMessageBoxWaitsForTheAnswer) {
    std::atomic<int> nAnswer{0};
    m_session.SetBody([&nAnswer] {
        MessageBoxRequest request;
        request.strText = "The system model does not match !";
        request.nStyle = MB_YESNO | MB_ICONHAND;
        nAnswer = GetFrontEnd().AskMessageBox(request);
    });
    StartWhenShown();
    m_script.Then("the session has its answer", [this] { return m_session.BodyDone(); },
                  [this] { m_session.Release(false); });
    wxTEST_DIALOG(m_wizard.Run(), ExpectSystemSelection(SYS_TKX900), ExpectConnectionType(CONN_TCP, 0),
                  ExpectUserInfo(UserInfoInput{"up.usr", "127.0.0.1", "", -1}),
                  CExpectMessage("The system model does not match !", wxID_NO),
                  CExpectMessage("Fail to up/download DB !\nSee Monitor dialog or trace file"), ExpectAgain(false));
    EXPECT_TRUE(m_script.Done()) << m_script.Pending();
    EXPECT_EQ(nAnswer.load(), IDNO);
}

TEST_F(ProgressGuiTest, QuitDuringAnIsdnJobAbortsItAfterConfirmation) {
    bool bReleased = false;
    StartWhenShown();
    m_script
        .Then("Quit stays enabled on ISDN", [this] { return m_session.HasStarted() && Progress() != nullptr; },
              [this] {
                  EXPECT_TRUE(IsControlEnabled(*Progress(), IDC_PROGRESS_QUIT));
                  EXPECT_FALSE(IsControlEnabled(*Progress(), IDC_PROGRESS_START));
                  EXPECT_FALSE(IsControlEnabled(*Progress(), IDC_PROGRESS_BACK));
                  PostClick(*Progress(), IDC_PROGRESS_QUIT);
              })
        .Then("the confirmation beside a usable monitor", [] { return FindShownWindow(kQuitConfirmCaption) != nullptr; },
              [this] {
                  wxWindow& confirmation = *FindShownWindow(kQuitConfirmCaption);
                  EXPECT_FALSE(m_wizard.ProgressDialog()->IsEnabled()) << "the confirmation disables its owner";
                  EXPECT_TRUE(m_wizard.ProgressDialog()->Monitor()->IsEnabled());
                  EXPECT_EQ(LabelOf(confirmation, wxID_OK), "&Yes");
                  PostClick(confirmation, wxID_OK);
              })
        .Then("Yes set the abort flag", [] { return g_bUserAbort.load(); },
              [this, &bReleased] {
                  EXPECT_EQ(FindShownWindow(kQuitConfirmCaption), nullptr);
                  bReleased = true;
                  m_session.Release(false, 24);
              })
        // The nonzero result code brings the progress dialog back for the same job.
        .Then("the progress dialog again",
              [this, &bReleased] { return bReleased && Progress() != nullptr && g_nResultCode.load() == -1; },
              [this] { PostClick(*Progress(), IDC_PROGRESS_QUIT); });
    wxTEST_DIALOG(m_wizard.Run(), ExpectSystemSelection(SYS_TKX900), ExpectConnectionType(CONN_ISDN, 0),
                  ExpectUserInfo(UserInfoInput{"up.usr", "0301234", "", -1}),
                  CExpectMessage("Fail to up/download DB !\nSee Monitor dialog or trace file"),
                  CExpectMessage("ERROR : User has aborted database up/download !"));
    EXPECT_TRUE(m_script.Done()) << m_script.Pending();
    EXPECT_FALSE(g_bUserAbort.load());
    EXPECT_EQ(g_nWizardStep.load(), STEP_EXIT);
}

TEST_F(ProgressGuiTest, EndOfTheSessionClosesAnOpenQuitConfirmationAsNo) {
    StartWhenShown();
    m_script
        .Then("Quit", [this] { return m_session.HasStarted() && Progress() != nullptr; },
              [this] { PostClick(*Progress(), IDC_PROGRESS_QUIT); })
        .Then("the session ends while the confirmation is open",
              [] { return FindShownWindow(kQuitConfirmCaption) != nullptr; }, [this] { m_session.Release(true); });
    wxTEST_DIALOG(m_wizard.Run(), ExpectSystemSelection(SYS_TKX900), ExpectConnectionType(CONN_ISDN, 0),
                  ExpectUserInfo(UserInfoInput{"up.usr", "0301234", "", -1}),
                  CExpectMessage("Success to up/download DB !"), ExpectAgain(false));
    EXPECT_TRUE(m_script.Done()) << m_script.Pending();
    EXPECT_FALSE(g_bUserAbort.load()) << "the confirmation closed as No";
    EXPECT_EQ(FindShownWindow(kQuitConfirmCaption), nullptr);
}

}  // namespace
