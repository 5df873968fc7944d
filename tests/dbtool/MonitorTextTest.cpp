// The monitor's text: the status lines in order, '.' lines running on, the banner when the window
// opens while no session runs.
#include <gtest/gtest.h>

#include "dbtool/logic/DbFrontEnd.h"
#include "links/JobState.h"
#include "tests/dbtool/DbToolFixture.h"
#include "ui/logic/MonitorText.h"
#include "ui/logic/ProgressInfo.h"

namespace {

class MonitorTextTest : public DbToolTest {};

TEST_F(MonitorTextTest, DotLinesRunOn) {
    CMonitorText text;
    for (const char* szLine : {"Connecting to Serial port.", "..Password is being confirmed", "NEGO_START", ".",
                               ". ", "VERSION_REQ", ""}) {
        text.AppendLine(szLine);
    }
    EXPECT_EQ(text.Text(),
              "Connecting to Serial port.\r\n"
              "..Password is being confirmedNEGO_START\r\n"
              ".. VERSION_REQ\r\n"
              "\r\n");
    EXPECT_EQ(MonitorDisplayText(text.Text()),
              "Connecting to Serial port.\n..Password is being confirmedNEGO_START\n.. VERSION_REQ\n\n");
}

TEST_F(MonitorTextTest, BannerReplacesTheTextOnlyWhenNoSessionRuns) {
    CProgressInfoModel model(kDbFrontEnd);
    model.AddMonitorLine("DB Address = 0x10000000, DB Size = 0x170000");
    model.OnMonitorOpen();
    EXPECT_EQ(model.m_monitorText.Text(),
              " \r\n"
              "               ===============================\r\n"
              "                     Monitor dialog \r\n"
              "               ===============================\r\n");
    const uint64_t nGeneration = model.m_monitorText.Generation();

    // Opened again during a job: what was logged meanwhile stays, no banner is added.
    g_bBusy.store(true);
    model.AddMonitorLine("Connecting to TCP.");
    model.OnMonitorOpen();
    EXPECT_EQ(model.m_monitorText.Text(),
              " \r\n"
              "               ===============================\r\n"
              "                     Monitor dialog \r\n"
              "               ===============================\r\n"
              "Connecting to TCP.\r\n");
    EXPECT_EQ(model.m_monitorText.Generation(), nGeneration);
}

}  // namespace
