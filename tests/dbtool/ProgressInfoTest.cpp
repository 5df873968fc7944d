// The Progress & Information dialog apart from its widgets: the values it prepares and shows, the
// buttons of each state, and what its buttons and the end of the session do to the wizard.
#include <gtest/gtest.h>

#include <string>

#include "dbtool/logic/DbFrontEnd.h"
#include "links/JobState.h"
#include "links/Numbering.h"
#include "platform/ProfileKeys.h"
#include "tests/dbtool/DbToolFixture.h"
#include "ui/logic/ProgressInfo.h"
#include "ui/logic/WizardLoop.h"

namespace {

using State = CProgressInfoModel::State;

class ProgressInfoTest : public DbToolTest {};

TEST_F(ProgressInfoTest, ResetSessionInfoLogsTheRangeAndResetsTheValues) {
    WriteProfileInt(kProfSystemType, SYS_TKX500);
    g_strSystemName.Set("typed by the user");
    g_strVersion.Set("old");
    g_dwCurrentBytes.store(77);
    g_nRetryCount.store(3);
    g_bTransferSuccess.store(true);

    ResetDbSessionInfo();

    EXPECT_EQ(m_frontEnd.MonitorLines(), std::vector<std::string>{"DB Address = 0x1000000, DB Size = 0x90000"});
    EXPECT_NE(TraceText().find("DB Address = 0x1000000, DB Size = 0x90000"), std::string::npos);
    EXPECT_EQ(g_strSystemName.Get(), "TKX-500");
    EXPECT_EQ(g_strVersion.Get(), "Unknown");
    EXPECT_EQ(g_strStatus.Get(), "BEGINNING");
    EXPECT_EQ(g_dwCurrentBytes.load(), 0u);
    EXPECT_EQ(g_dwTotalBytes.load(), 0x90000u);
    EXPECT_EQ(g_nRetryCount.load(), 0);
    EXPECT_FALSE(g_bTransferSuccess.load());
}

TEST_F(ProgressInfoTest, InvalidRangeGoesToTheTraceAndStillResetsTheValues) {
    WriteProfileInt(kProfDBRange, 5);
    g_dwTotalBytes.store(0x170000);
    g_dwCurrentBytes.store(0x1000);
    g_strStatus.Set("DATA");
    g_bTransferSuccess.store(true);

    ResetDbSessionInfo();

    EXPECT_TRUE(m_frontEnd.MonitorLines().empty());
    EXPECT_NE(TraceText().find("Invalid DB Range chosen"), std::string::npos);
    // The labels must not show the last job's figures.
    EXPECT_EQ(g_dwTotalBytes.load(), 0u);
    EXPECT_EQ(g_dwCurrentBytes.load(), 0u);
    EXPECT_EQ(g_strStatus.Get(), "BEGINNING");
    EXPECT_FALSE(g_bTransferSuccess.load());
}

TEST_F(ProgressInfoTest, LabelsFollowTheLinkAndTheDirection) {
    struct Case {
        int nLink;
        int nDirection;
        int nResetCheck;
        const char* szDestinationLabel;
        const char* szDestination;
        const char* szFileLabel;
        const char* szResetWarning;
    };
    const Case cases[] = {
        {CONN_ISDN, 0, 0, "ISDN Phone No. :", "dest", "Upload DB File", ""},
        {CONN_TCP, 0, 1, "IP Address :", "dest", "Upload DB File", kResetWarningText},
        {CONN_SERIAL, 1, 1, "COM Port :", "COM3, 19200 bps", "Download DB File", ""},
        {CONN_MODEM, 1, 0, "Phone No. :", "dest", "Download DB File", ""},
        {CONN_USB, 0, 1, "USB", "dest", "Upload DB File", kResetWarningText},
        {7, 0, 0, "", "dest", "Upload DB File", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nLink);
        FreshProfile();
        WriteProfileInt(kProfConnectionType, c.nLink);
        WriteProfileInt(kProfUpDownSelect, c.nDirection);
        g_nResetCheck.store(c.nResetCheck);
        g_strDestination.Set("dest");
        g_strDBFileName.Set("/data/a.usr");
        g_nPortIndex.store(2);
        g_nBaudIndex.store(4);
        CProgressInfoModel model(kDbFrontEnd);
        model.OnInitDialog();
        const ProgressInfoLabels& labels = model.m_labels;
        EXPECT_EQ(labels.strDestinationLabel, c.szDestinationLabel);
        EXPECT_EQ(labels.strDestination, c.szDestination);
        EXPECT_EQ(labels.strFileLabel, c.szFileLabel);
        EXPECT_EQ(labels.strResetWarning, c.szResetWarning);
        EXPECT_EQ(labels.strFileName, "/data/a.usr");
        EXPECT_EQ(labels.strSystemName, "TKX-900");
        EXPECT_EQ(labels.strVersion, "Unknown");
        EXPECT_EQ(labels.strStatus, "BEGINNING");
        EXPECT_EQ(labels.dwTotalBytes, 0x170000u);
    }
}

TEST_F(ProgressInfoTest, SerialLabelWithABaudIndexOutsideTheTableShowsNoRate) {
    WriteProfileInt(kProfConnectionType, CONN_SERIAL);
    g_nPortIndex.store(0);
    g_nBaudIndex.store(-1);
    CProgressInfoModel model(kDbFrontEnd);
    model.FillInfoLabels();
    EXPECT_EQ(model.m_labels.strDestination, "COM1, 0 bps");
}

TEST_F(ProgressInfoTest, UpdateProgressFollowsTheJobState) {
    CProgressInfoModel model(kDbFrontEnd);
    model.OnInitDialog();
    g_strStatus.Set("NEGOTIATION");
    g_strVersion.Set("V1.2A");
    g_nRetryCount.store(2);
    g_dwCurrentBytes.store(0x8000);
    EXPECT_FALSE(model.UpdateProgress().has_value());  // no progress total: the bar stays
    EXPECT_EQ(model.m_labels.strStatus, "NEGOTIATION");
    EXPECT_EQ(model.m_labels.strVersion, "V1.2A");
    EXPECT_EQ(model.m_labels.nRetryCount, 2);
    EXPECT_EQ(model.m_labels.dwCurrentBytes, 0x8000u);

    g_dwProgressTotal.store(0x10000);
    EXPECT_EQ(model.UpdateProgress(), 50);
    // Large counts do not overflow the percentage.
    g_dwProgressTotal.store(0xF0000000);
    g_dwCurrentBytes.store(0xE0000000);
    EXPECT_EQ(model.UpdateProgress(), 93);
}

TEST_F(ProgressInfoTest, ButtonsOfEachState) {
    struct Case {
        const char* szName;
        std::optional<int> nJobLink;  // none: idle; -1: starting
        ProgressButtons buttons;
    };
    const Case cases[] = {
        {"idle", std::nullopt, {true, true, true, true}},
        {"starting", -1, {false, false, false, true}},
        {"busy on ISDN", CONN_ISDN, {false, false, true, false}},
        {"busy on TCP", CONN_TCP, {false, false, false, false}},
        {"busy on serial", CONN_SERIAL, {false, false, false, false}},
        {"busy on USB", CONN_USB, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        CProgressInfoModel model(kDbFrontEnd);
        model.OnInitDialog();
        if (c.nJobLink) {
            ASSERT_TRUE(model.BeginStart());
            if (*c.nJobLink >= 0) {
                model.MarkStarted(*c.nJobLink);
            }
        }
        const ProgressButtons buttons = model.Buttons();
        EXPECT_EQ(buttons.bStart, c.buttons.bStart);
        EXPECT_EQ(buttons.bBack, c.buttons.bBack);
        EXPECT_EQ(buttons.bQuit, c.buttons.bQuit);
        EXPECT_EQ(buttons.bCloseBox, c.buttons.bCloseBox);
        g_bBusy.store(false);
    }
}

TEST_F(ProgressInfoTest, StartClearsTheUserAbortExceptOnIsdn) {
    for (int nLink : {CONN_ISDN, CONN_TCP, CONN_SERIAL, CONN_MODEM, CONN_USB}) {
        SCOPED_TRACE(nLink);
        g_bUserAbort.store(true);
        CProgressInfoModel model(kDbFrontEnd);
        model.OnInitDialog();
        ASSERT_TRUE(model.BeginStart());
        EXPECT_FALSE(model.BeginStart()) << "a second start while one is under way";
        model.MarkStarted(nLink);
        EXPECT_TRUE(g_bBusy.load());
        EXPECT_EQ(g_bUserAbort.load(), nLink == CONN_ISDN);
        g_bBusy.store(false);
    }
}

TEST_F(ProgressInfoTest, ButtonsWhileIdle) {
    struct Case {
        const char* szName;
        int nButton;  // 0 Cancel, 1 Back, 2 Quit
        bool bCloses;
        int nStep;
    };
    const Case cases[] = {
        {"Cancel ends the program", 0, true, STEP_EXIT},
        {"Back goes to the user information", 1, true, STEP_USER_INFO},
        {"Quit ends the program", 2, true, STEP_EXIT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        g_nWizardStep.store(STEP_PROGRESS);
        CProgressInfoModel model(kDbFrontEnd);
        model.OnInitDialog();
        bool bCloses = false;
        switch (c.nButton) {
            case 0:
                bCloses = model.OnCancel();
                break;
            case 1:
                bCloses = model.OnBack();
                break;
            default:
                bCloses = model.OnQuit() == CProgressInfoModel::QuitAction::Close;
                break;
        }
        EXPECT_EQ(bCloses, c.bCloses);
        EXPECT_EQ(g_nWizardStep.load(), c.nStep);
    }
}

TEST_F(ProgressInfoTest, NothingClosesTheDialogWhileAJobStartsOrRuns) {
    for (std::optional<int> nLink : {std::optional<int>(), std::optional<int>(CONN_TCP), std::optional<int>(CONN_ISDN)}) {
        SCOPED_TRACE(nLink.value_or(-1));
        g_nWizardStep.store(STEP_PROGRESS);
        CProgressInfoModel model(kDbFrontEnd);
        model.OnInitDialog();
        ASSERT_TRUE(model.BeginStart());
        if (nLink) {
            model.MarkStarted(*nLink);
        }
        EXPECT_FALSE(model.OnCancel());
        EXPECT_FALSE(model.OnBack());
        const auto expected = nLink == CONN_ISDN ? CProgressInfoModel::QuitAction::AskConfirmation
                                                 : CProgressInfoModel::QuitAction::None;
        EXPECT_EQ(model.OnQuit(), expected);
        EXPECT_EQ(g_nWizardStep.load(), STEP_PROGRESS);
        g_bBusy.store(false);
    }
}

TEST_F(ProgressInfoTest, QuitConfirmedSetsTheUserAbort) {
    CProgressInfoModel model(kDbFrontEnd);
    model.OnQuitConfirmed();
    EXPECT_TRUE(g_bUserAbort.load());
}

TEST_F(ProgressInfoTest, SessionDoneTellsTheOutcomeAndMovesToTheResult) {
    for (bool bSuccess : {true, false}) {
        SCOPED_TRACE(bSuccess);
        CProgressInfoModel model(kDbFrontEnd);
        model.OnInitDialog();
        ASSERT_TRUE(model.BeginStart());
        model.MarkStarted(CONN_SERIAL);
        g_bTransferSuccess.store(bSuccess);
        EXPECT_EQ(model.SessionSucceeded(), bSuccess);
        model.OnSessionDone();
        EXPECT_FALSE(g_bBusy.load());
        EXPECT_EQ(model.GetState(), State::Idle);
        EXPECT_EQ(g_nWizardStep.load(), STEP_RESULT);
        EXPECT_TRUE(g_evStart.IsSet());
        g_evStart.ResetEvent();
    }
}

TEST_F(ProgressInfoTest, AccessWordLinks) {
    EXPECT_FALSE(LinkNeedsAccessWord(CONN_ISDN));
    EXPECT_FALSE(LinkNeedsAccessWord(CONN_TCP));
    EXPECT_TRUE(LinkNeedsAccessWord(CONN_SERIAL));
    EXPECT_TRUE(LinkNeedsAccessWord(CONN_MODEM));
    EXPECT_TRUE(LinkNeedsAccessWord(CONN_USB));
}

TEST_F(ProgressInfoTest, WindowPlaces) {
    struct Case {
        int w, h;
        WindowPlace progress, monitor;
    };
    const Case cases[] = {
        {1024, 768, {523, 184}, {10, 134}},
        {1920, 1080, {1016, 340}, {414, 290}},
        {800, 600, {380, 100}, {90, 50}},  // h = 400: the second formula
        {640, 480, {220, 40}, {162, -10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        const WindowPlace progress = ProgressDialogPlace(c.w, c.h);
        const WindowPlace monitor = MonitorPlace(c.w, c.h);
        EXPECT_EQ(progress.x, c.progress.x);
        EXPECT_EQ(progress.y, c.progress.y);
        EXPECT_EQ(monitor.x, c.monitor.x);
        EXPECT_EQ(monitor.y, c.monitor.y);
    }
}

}  // namespace
