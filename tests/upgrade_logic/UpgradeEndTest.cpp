// What the upgrade tool's progress dialog shows while a job runs and when it ends, and the texts
// of its end-of-job step.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "links/JobState.h"
#include "links/Numbering.h"
#include "platform/ProfileKeys.h"
#include "tests/upgrade_logic/UpgradeLogicFixture.h"
#include "ui/logic/ProgressInfo.h"
#include "ui/logic/SessionResult.h"
#include "ui/logic/WizardLoop.h"
#include "upgrade/logic/UpgradeFrontEnd.h"

namespace {

using UpgradeEndTest = UpgradeLogicTest;

TEST_F(UpgradeEndTest, ProgressDialogOpensWithTheImageAsTotal) {
    WriteProfileInt(kProfSystemType, 2);
    WriteProfileInt(kProfConnectionType, CONN_USB);
    g_dwProgressTotal.store(524296);
    g_strDBFileName.Set("/images/60AB.BIN");
    g_dwCurrentBytes.store(99);
    g_bTransferSuccess.store(true);

    CProgressInfoModel model(kUpgradeFrontEnd);
    model.OnInitDialog();
    EXPECT_EQ(model.m_labels.strSystemName, "TKX-900 Exp");
    EXPECT_EQ(model.m_labels.strVersion, "Unknown");
    EXPECT_EQ(model.m_labels.strStatus, "BEGINNING");
    EXPECT_EQ(model.m_labels.strFileLabel, "File Name");
    EXPECT_EQ(model.m_labels.strFileName, "/images/60AB.BIN");
    EXPECT_EQ(model.m_labels.strResetWarning, "");
    EXPECT_EQ(model.m_labels.strDestinationLabel, "USB Connection.");
    EXPECT_EQ(model.m_labels.dwTotalBytes, 524296u);
    EXPECT_EQ(model.m_labels.dwCurrentBytes, 0u);
    EXPECT_FALSE(g_bTransferSuccess.load());

    // The refresh moves the bar and the counts, but the status box keeps its first text.
    g_strStatus.Set("DATA");
    g_strVersion.Set("QV3.7A");
    g_dwCurrentBytes.store(524296 / 2);
    EXPECT_EQ(model.UpdateProgress(), std::optional<int>(50));
    EXPECT_EQ(model.m_labels.strStatus, "BEGINNING");
    EXPECT_EQ(model.m_labels.strVersion, "QV3.7A");
}

TEST_F(UpgradeEndTest, EndOfTheSessionLeavesTheStartEventAlone) {
    CProgressInfoModel model(kUpgradeFrontEnd);
    model.OnInitDialog();
    ASSERT_TRUE(model.BeginStart());
    model.MarkStarted(CONN_SERIAL);
    model.OnSessionDone();
    EXPECT_FALSE(g_bBusy.load());
    EXPECT_EQ(g_nWizardStep.load(), STEP_RESULT);
    EXPECT_FALSE(g_evStart.IsSet());
}

TEST_F(UpgradeEndTest, WaitMessageIsKoreanForAQvSystem) {
    const std::string strKorean =
        "KQX SW가 성공적으로 전송되었습니다. 이제, TKX시스템은 업그레이드되고 있습니다. 자동적으로 RESET될 때까지 "
        "절대로 TKX시스템을 reset하지 마십시오.";
    const std::string strEnglish =
        "KQX S/W was successfully transferred. Now, the TKX is upgrading itself. Never reset the TKX system until it "
        "will be automatically reset.";
    EXPECT_EQ(WaitMessageFor("QV3.7A"), strKorean);
    EXPECT_EQ(WaitMessageFor("QV"), strKorean);
    EXPECT_EQ(WaitMessageFor("Q"), strEnglish);
    EXPECT_EQ(WaitMessageFor("qv3.7"), strEnglish);
    EXPECT_EQ(WaitMessageFor("Unknown"), strEnglish);
}

TEST_F(UpgradeEndTest, EndOfJobTextsOfTheUpgradeTool) {
    EXPECT_EQ(ResultCodeMessage(kUpgradeFrontEnd, 15), "ERROR : Remote system rejected SW Upgrade !");
    EXPECT_EQ(ResultCodeMessage(kUpgradeFrontEnd, 16), "ERROR : Password Incorrect !");
    EXPECT_EQ(ResultCodeMessage(kUpgradeFrontEnd, 0), std::nullopt);

    // The serial, TCP and USB sessions return 0: no message, the Again dialog at once.
    g_nWizardStep.store(STEP_RESULT);
    g_nResultCode.store(0);
    SessionResultPlan plan = BeginSessionResult(kUpgradeFrontEnd);
    EXPECT_EQ(plan.strMessage, std::nullopt);
    EXPECT_TRUE(plan.bAskAgain);
    EXPECT_EQ(g_nWizardStep.load(), STEP_RESULT);

    g_nResultCode.store(24);
    g_bUserAbort.store(true);
    plan = BeginSessionResult(kUpgradeFrontEnd);
    EXPECT_EQ(plan.strMessage, "ERROR : User has aborted software upgrade !");
    EXPECT_FALSE(plan.bAskAgain);
    EXPECT_EQ(g_nWizardStep.load(), STEP_PROGRESS);
}

TEST_F(UpgradeEndTest, MonitorBannerNamesTheUpgradeMonitor) {
    CProgressInfoModel model(kUpgradeFrontEnd);
    model.OnMonitorOpen();
    EXPECT_EQ(model.m_monitorText.Text(),
              " \r\n"
              "               ===============================\r\n"
              "                   Upgrade monitor ver 1.0\r\n"
              "               ===============================\r\n");
}

}  // namespace
