// Whole ISDN jobs with the real dialogs through the real libcapi20: its remote module reaches the
// simulated TKX-70 served as a remote CAPI server, named by the .capi20rc of a HOME of the test's
// own: a download from system selection to the Again dialog, and Quit during a download.
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>

#include "dbtool/logic/DialogCaptions.h"
#include "links/DbFileHeader.h"
#include "links/JobState.h"
#include "links/Numbering.h"
#include "sim/SimRemoteCapi.h"
#include "tests/gui/GuiE2eFixture.h"
#include "tests/gui/WizardSteps.h"
#include "tests/support/ScopedGlobals.h"
#include "tests/support/TcpTestPeer.h"

namespace {

constexpr const char* kNumber = "4711";

class GuiE2eIsdnTest : public GuiE2eTest {
protected:
    GuiE2eIsdnTest()
        : m_home("HOME", m_dir.Path().string()), m_server(m_strAddress, kSimRemoteCapiPort, SYS_TKX70, 31) {}

    void SetUp() override {
        std::string strError;
        ASSERT_TRUE(m_server.Start(strError)) << strError;
        std::ofstream(m_dir.Path() / ".capi20rc")
            << "REMOTE rcapi " << m_strAddress << " " << kSimRemoteCapiPort << "\nTRACELEVEL 0\n";
        std::lock_guard<std::mutex> guard(m_server.Mutex());
        m_server.System().abPassword.assign(kGuiE2eAdminPassword, kGuiE2eAdminPassword + 4);
    }

    void TearDown() override {
        GuiE2eTest::TearDown();
        m_server.Stop();
    }

    SimIsdnRecord Record() {
        std::lock_guard<std::mutex> guard(m_server.Mutex());
        return m_server.System().Record();
    }

    const std::string m_strAddress = FreshLoopbackAddress();
    CScopedEnv m_home;
    CSimRemoteCapiServer m_server;
};

TEST_F(GuiE2eIsdnTest, WholeDownloadFromSystemSelectionToAgain) {
    m_script
        .Then("the idle progress dialog shows the ISDN download", [this] { return Progress() != nullptr; },
              [this] {
                  CProgressInfoDlg& progress = *Progress();
                  EXPECT_EQ(LabelOf(progress, IDC_PROGRESS_DESTINATION_LABEL), "ISDN Phone No. :");
                  EXPECT_EQ(LabelOf(progress, IDC_PROGRESS_DESTINATION), kNumber);
                  PostClick(progress, IDC_PROGRESS_START);
              })
        .Then("the status shows the session's state word",
              [this] { return Progress() == nullptr || !LabelOf(*Progress(), IDC_PROGRESS_STATUS).empty(); }, [] {});
    wxTEST_DIALOG(m_wizard.Run(), ExpectSystemSelection(SYS_TKX70), ExpectConnectionType(CONN_ISDN, 1),
                  ExpectUserInfo(UserInfoInput{DbFile().string(), kNumber, kGuiE2eAdminPassword, -1}),
                  CExpectMessage("Success to up/download DB !"), ExpectAgain(false));
    EXPECT_TRUE(m_script.Done()) << m_script.Pending();
    EXPECT_EQ(g_nResultCode.load(), 0);
    EXPECT_TRUE(g_bTransferSuccess.load());
    EXPECT_TRUE(Record().bServiceEnded);

    const Bytes file = FileBytes();
    ASSERT_EQ(file.size(), DB_HEADER_SIZE + kTkx70ImageSize);
    EXPECT_EQ(file[kDbHeaderLayout.flag1.nOffset], kFlag1Whole);
    std::lock_guard<std::mutex> guard(m_server.Mutex());
    EXPECT_TRUE(Bytes(file.begin() + DB_HEADER_SIZE, file.end()) == m_server.System().Image().Snapshot());
}

// The system never sends a data packet, so the job waits until the user quits: Yes clears the call,
// the job fails with the user-abort text and the progress dialog comes back for the same job.
TEST_F(GuiE2eIsdnTest, QuitYesDuringADownloadAbortsItAndReturnsToTheProgressStep) {
    {
        std::lock_guard<std::mutex> guard(m_server.Mutex());
        m_server.System().faults.bSilentDownload = true;
    }
    m_script
        .Then("Start", [this] { return Progress() != nullptr; },
              [this] { PostClick(*Progress(), IDC_PROGRESS_START); })
        .Then("the download waits for its first packet",
              [this] { return Progress() != nullptr && Record().nDataNacksForFirst > 0; },
              [this] { PostClick(*Progress(), IDC_PROGRESS_QUIT); });
    ThenConfirmQuitWithYes(m_script)
        // Back in the progress step the dialog is idle again: Start is enabled, Quit closes it.
        .Then("the progress dialog again",
              [this] { return Progress() != nullptr && IsControlEnabled(*Progress(), IDC_PROGRESS_START); },
              [this] { PostClick(*Progress(), IDC_PROGRESS_QUIT); });
    wxTEST_DIALOG(m_wizard.Run(), ExpectSystemSelection(SYS_TKX70), ExpectConnectionType(CONN_ISDN, 1),
                  ExpectUserInfo(UserInfoInput{DbFile().string(), kNumber, kGuiE2eAdminPassword, -1}),
                  CExpectMessage("Fail to up/download DB !\nSee Monitor dialog or trace file"),
                  CExpectMessage("ERROR : User has aborted database up/download !"));
    EXPECT_TRUE(m_script.Done()) << m_script.Pending();
    EXPECT_FALSE(g_bUserAbort.load());
    EXPECT_FALSE(g_bTransferSuccess.load());
    EXPECT_EQ(g_nWizardStep.load(), STEP_EXIT);
}

}  // namespace
