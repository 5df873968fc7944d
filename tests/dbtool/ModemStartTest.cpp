// The start of a modem job: the configuration dialog's answer, the check for a configured modem,
// the dial on its own thread with its status lines, and Quit during the dial, under a driven clock.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "dbtool/logic/DbFrontEnd.h"
#include "links/JobState.h"
#include "platform/ModemDevices.h"
#include "platform/ProfileKeys.h"
#include "tests/dbtool/DbToolFixture.h"
#include "tests/support/PollUntil.h"
#include "tests/support/ScriptedModemLine.h"
#include "ui/logic/ModemStart.h"
#include "ui/logic/ProgressInfo.h"

namespace {

using namespace std::chrono_literals;

class ModemStartTest : public DbToolTest {
protected:
    ModemStartTest() {
        Profile().WriteProfileString(kSectionModemDevices, "Modem1", "Office modem|/dev/ttyACM0");
        WriteProfileInt(kProfModem, 0);
    }
    ~ModemStartTest() override {
        WaitForModemHangUp();
        g_hModemComm.store(-1);
    }

    // A field of the record, read under its lock: the modem's work writes it on threads of its own.
    int Record(int ScriptedModemRecord::*pField) const {
        std::lock_guard<std::mutex> lock(m_pRecord->mutex);
        return (*m_pRecord).*pField;
    }

    std::shared_ptr<ScriptedModemRecord> m_pRecord = std::make_shared<ScriptedModemRecord>();
    CModemStart m_start{std::make_shared<CModem>(kDbToolModemTraits, ScriptedModemFactory(m_pRecord))};
    std::atomic<int> m_nDialsDone{0};
    std::atomic<bool> m_bDialResult{false};

    CModemStart::Outcome Begin(bool bConfigConfirmed) {
        return m_start.Begin([bConfigConfirmed] { return bConfigConfirmed; }, "0 123",
                             [this](bool bConnected) {
                                 m_bDialResult.store(bConnected);
                                 ++m_nDialsDone;
                             });
    }
};

TEST_F(ModemStartTest, NoDialWithoutAConfirmedAndConfiguredModem) {
    EXPECT_EQ(Begin(false), CModemStart::Outcome::Cancelled);
    WriteProfileInt(kProfModem, -1);
    EXPECT_EQ(Begin(true), CModemStart::Outcome::NotConfigured);
    EXPECT_FALSE(m_start.IsDialing());
    EXPECT_EQ(m_pRecord->nLinesMade, 0);
    EXPECT_TRUE(m_frontEnd.MonitorLines().empty());
}

TEST_F(ModemStartTest, AConnectedCallBecomesTheJobsPortUntilTheHangUp) {
    ManualClock clock;
    CScopedClock scopedClock(clock);
    m_pRecord->replies = {{1200ms, ModemReply::Connect}};
    ASSERT_EQ(Begin(true), CModemStart::Outcome::Dialing);
    ASSERT_TRUE(PollUntil([this] { return m_nDialsDone.load() == 1; }));
    EXPECT_TRUE(m_bDialResult.load());
    EXPECT_TRUE(m_start.Finish());
    EXPECT_EQ(g_hModemComm.load(), kScriptedModemFd);
    EXPECT_EQ(m_frontEnd.MonitorLines(),
              (std::vector<std::string>{"Connecting via MODEM", "The call state : dialing", ".", "The call is connected",
                                        "Connecting via MODEM...SUCCESS"}));
    m_start.HangUp();
    EXPECT_EQ(g_hModemComm.load(), -1);
    EXPECT_FALSE(g_bCallConnected.load());
    WaitForModemHangUp();
    EXPECT_EQ(m_pRecord->nCloses, 1);
}

TEST_F(ModemStartTest, TheHangUpEndsOffTheGuiThreadAndTheNextDialWaitsForIt) {
    ManualClock clock(false);
    CScopedClock scopedClock(clock);
    m_pRecord->replies = {{0ms, ModemReply::Connect}};
    m_pRecord->dropTakes = 3000ms;  // the escape's guard times and the wait for OK
    ASSERT_EQ(Begin(true), CModemStart::Outcome::Dialing);
    ASSERT_TRUE(PollUntil([this] { return m_nDialsDone.load() == 1; }));
    ASSERT_TRUE(m_start.Finish());

    std::atomic<bool> bReturned{false};
    std::thread gui([&] {
        m_start.HangUp();
        bReturned.store(true);
    });
    const bool bReturnedAtOnce = PollUntil([&] { return bReturned.load(); });
    if (!bReturnedAtOnce) {
        clock.Advance(3000ms);  // let the blocked hang-up end, so that the test does
    }
    gui.join();
    ASSERT_TRUE(bReturnedAtOnce) << "the hang-up held the GUI thread";
    EXPECT_EQ(g_hModemComm.load(), -1);
    EXPECT_FALSE(g_bCallConnected.load());
    const auto record = [this](int ScriptedModemRecord::*pField) { return Record(pField); };
    ASSERT_TRUE(PollUntil([&] { return record(&ScriptedModemRecord::nDrops) == 1 && clock.Waiters() == 1; }));

    // The next dial starts, and opens the modem only once the hang-up has told it: it waits for
    // its turn beside the hang-up's pause.
    ASSERT_EQ(Begin(true), CModemStart::Outcome::Dialing);
    ASSERT_TRUE(PollUntil([&] { return clock.Waiters() == 2; }));
    EXPECT_EQ(record(&ScriptedModemRecord::nLinesMade), 1);
    EXPECT_EQ(record(&ScriptedModemRecord::nCloses), 0);
    clock.Advance(3000ms);
    ASSERT_TRUE(PollUntil([this] { return m_nDialsDone.load() == 2; }));
    EXPECT_TRUE(m_start.Finish());
    EXPECT_EQ(record(&ScriptedModemRecord::nDropsDone), 1);
    EXPECT_EQ(record(&ScriptedModemRecord::nCloses), 1);
    EXPECT_EQ(record(&ScriptedModemRecord::nLinesMade), 2);

    {
        std::lock_guard<std::mutex> lock(m_pRecord->mutex);
        m_pRecord->dropTakes = 0ms;
    }
    m_start.HangUp();
    WaitForModemHangUp();
    EXPECT_EQ(record(&ScriptedModemRecord::nCloses), 2);
}

TEST_F(ModemStartTest, QuitDuringTheDialGivesTheCallUpAtOnce) {
    ManualClock clock(false);
    CScopedClock scopedClock(clock);
    ASSERT_EQ(Begin(true), CModemStart::Outcome::Dialing);
    // Each second of the dial is one wait for the modem's answer.
    const auto waitsBegun = [this] {
        std::lock_guard<std::mutex> lock(m_pRecord->mutex);
        return m_pRecord->nWaits;
    };
    for (int nSecond = 1; nSecond <= 4; ++nSecond) {
        ASSERT_TRUE(PollUntil([&] { return waitsBegun() == nSecond && clock.Waiters() == 1; }));
        if (nSecond < 4) {
            clock.Advance(1000ms);
        }
    }
    m_start.Quit();
    EXPECT_FALSE(m_start.IsDialing());
    WaitForModemHangUp();  // the dial ends in the background
    EXPECT_EQ(m_nDialsDone.load(), 1);
    EXPECT_FALSE(m_bDialResult.load());
    EXPECT_EQ(m_frontEnd.MonitorLines(),
              (std::vector<std::string>{"Connecting via MODEM", "The call state : dialing", ".", ".", ".",
                                        "Connecting via MODEM...FAIL"}));
    EXPECT_EQ(m_pRecord->nCloses, 1);
    EXPECT_EQ(g_hModemComm.load(), -1);
    EXPECT_FALSE(g_bCallAlive.load());
}

// Quit while the dial still holds the modem, for seconds: the GUI thread goes on at once, the dial
// ends in the background, the next dial waits for it, and nothing of the given-up dial comes later.
TEST_F(ModemStartTest, QuitReturnsAtOnceWhileTheModemIsStillHeld) {
    const std::string kConnecting = "Connecting via MODEM";
    const std::string kDialing = "The call state : dialing";
    const std::string kConnected = "The call is connected";
    const std::string kSuccess = "Connecting via MODEM...SUCCESS";
    const std::string kFail = "Connecting via MODEM...FAIL";
    struct QuitCase {
        const char* szName;
        bool bLastCallHangsUp;   // a call before stands and is hung up, else the dial waits for an answer
        int nHeldWaiters;        // clock waiters while the modem is held after Quit
        int nCallbacksAtQuit;    // dial ends reported by then
        std::vector<std::string> lines;
    };
    const QuitCase cases[] = {
        {"the dial waits for the last call's hang-up", true, 2, 2,
         {kConnecting, kDialing, kConnected, kSuccess, kConnecting, kFail, kConnecting, kDialing, kConnected,
          kSuccess}},
        {"the dial runs its own hang-up", false, 1, 1,
         {kConnecting, kDialing, kFail, kConnecting, kDialing, kConnected, kSuccess}},
    };
    for (const QuitCase& c : cases) {
        SCOPED_TRACE(c.szName);
        m_frontEnd.Clear();
        m_pRecord = std::make_shared<ScriptedModemRecord>();
        m_pRecord->dropTakes = 3000ms;  // the escape's guard times and the wait for OK
        m_nDialsDone.store(0);
        CModemStart start(std::make_shared<CModem>(kDbToolModemTraits, ScriptedModemFactory(m_pRecord)));
        const auto begin = [&] {
            return start.Begin([] { return true; }, "0 123", [this](bool bConnected) {
                m_bDialResult.store(bConnected);
                ++m_nDialsDone;
            });
        };
        ManualClock clock(false);
        CScopedClock scopedClock(clock);
        if (c.bLastCallHangsUp) {
            m_pRecord->replies = {{0ms, ModemReply::Connect}};
            ASSERT_EQ(begin(), CModemStart::Outcome::Dialing);
            ASSERT_TRUE(PollUntil([this] { return m_nDialsDone.load() == 1; }));
            ASSERT_TRUE(start.Finish());
            start.HangUp();
            ASSERT_TRUE(PollUntil([&] { return Record(&ScriptedModemRecord::nDrops) == 1 && clock.Waiters() == 1; }));
            ASSERT_EQ(begin(), CModemStart::Outcome::Dialing);
            ASSERT_TRUE(PollUntil([&] { return clock.Waiters() == 2; }));  // its turn comes after the hang-up
        } else {
            ASSERT_EQ(begin(), CModemStart::Outcome::Dialing);
            ASSERT_TRUE(PollUntil([&] { return Record(&ScriptedModemRecord::nWaits) == 1 && clock.Waiters() == 1; }));
        }

        std::atomic<bool> bReturned{false};
        std::thread gui([&] {
            start.Quit();
            bReturned.store(true);
        });
        const bool bReturnedAtOnce = PollUntil([&] { return bReturned.load(); });
        while (!bReturned.load()) {
            clock.Advance(3000ms);  // let the blocked dial end, so that the test does
            std::this_thread::sleep_for(10ms);
        }
        gui.join();
        ASSERT_TRUE(bReturnedAtOnce) << "Quit held the GUI thread";
        EXPECT_FALSE(start.IsDialing());
        EXPECT_EQ(m_nDialsDone.load(), c.nCallbacksAtQuit);
        EXPECT_FALSE(m_bDialResult.load());
        EXPECT_EQ(g_hModemComm.load(), -1);
        // The modem is still being told to hang up.
        ASSERT_TRUE(PollUntil([&] {
            return Record(&ScriptedModemRecord::nDrops) == 1 && clock.Waiters() == c.nHeldWaiters;
        }));
        EXPECT_EQ(Record(&ScriptedModemRecord::nDropsDone), 0);
        EXPECT_EQ(Record(&ScriptedModemRecord::nCloses), 0);

        // The next dial waits for the given-up one, and opens the modem once the hang-up has ended.
        {
            std::lock_guard<std::mutex> lock(m_pRecord->mutex);
            m_pRecord->replies = {{0ms, ModemReply::Connect}};
        }
        ASSERT_EQ(begin(), CModemStart::Outcome::Dialing);
        ASSERT_TRUE(PollUntil([&] { return clock.Waiters() == c.nHeldWaiters + 1; }));
        EXPECT_EQ(Record(&ScriptedModemRecord::nLinesMade), 1);
        EXPECT_EQ(m_nDialsDone.load(), c.nCallbacksAtQuit);
        clock.Advance(3000ms);
        ASSERT_TRUE(PollUntil([&] { return m_nDialsDone.load() == c.nCallbacksAtQuit + 1; }));
        EXPECT_TRUE(m_bDialResult.load());
        EXPECT_TRUE(start.Finish());
        EXPECT_EQ(g_hModemComm.load(), kScriptedModemFd);
        EXPECT_EQ(Record(&ScriptedModemRecord::nDropsDone), 1);
        EXPECT_EQ(Record(&ScriptedModemRecord::nCloses), 1);
        EXPECT_EQ(Record(&ScriptedModemRecord::nLinesMade), 2) << "the given-up dial made no call of its own";

        {
            std::lock_guard<std::mutex> lock(m_pRecord->mutex);
            m_pRecord->dropTakes = 0ms;
        }
        start.HangUp();
        WaitForModemHangUp();
        EXPECT_EQ(Record(&ScriptedModemRecord::nCloses), 2);
        // The given-up dial's end never reached the window, nor its result line a later job.
        EXPECT_EQ(m_nDialsDone.load(), c.nCallbacksAtQuit + 1);
        EXPECT_EQ(m_frontEnd.MonitorLines(), c.lines);
    }
}

TEST_F(ModemStartTest, TheProgressDialogKeepsQuitAndTheCloseBoxDuringTheDial) {
    CProgressInfoModel model(kDbFrontEnd);
    ASSERT_TRUE(model.BeginStart());
    model.BeginModemStart();
    const ProgressButtons buttons = model.Buttons();
    EXPECT_FALSE(buttons.bStart);
    EXPECT_FALSE(buttons.bBack);
    EXPECT_TRUE(buttons.bQuit);
    EXPECT_TRUE(buttons.bCloseBox);
    EXPECT_FALSE(model.BeginStart());  // Enter during the dial starts nothing
    EXPECT_EQ(model.OnQuit(), CProgressInfoModel::QuitAction::Close);
    model.CancelStart();
    EXPECT_EQ(model.GetState(), CProgressInfoModel::State::Idle);
}

}  // namespace
