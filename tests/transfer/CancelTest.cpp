// Cancel from the transfer view, time-outs under a driven clock, and the runner's own outcomes.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

#include "links/JobState.h"
#include "links/Numbering.h"
#include "links/SerialWatchThread.h"
#include "platform/SerialPort.h"
#include "tests/transfer/ScriptedFixture.h"
#include "tests/transfer/ScriptedReceiver.h"
#include "transfer/SerialTransferLink.h"
#include "transfer/ZmodemDefs.h"
#include "transfer/ZmodemSession.h"

namespace {

// The runs of CAN bytes the engine sent, in order.
std::vector<int> CancelRuns(const CScriptedLink& link) {
    std::vector<int> runs;
    for (const PeerFrame& frame : link.Frames()) {
        if (frame.kind == PeerFrame::Kind::Cancel) {
            runs.push_back(frame.nCanCount);
        }
    }
    return runs;
}

// Queue mode with an empty receive queue for the scope, as while a serial transfer runs.
class CScopedQueueMode {
public:
    CScopedQueueMode() {
        g_ReceiveQueue.Reset(kReceiveQueueSize);
        g_bQueueMode.store(true);
    }
    ~CScopedQueueMode() {
        g_bQueueMode.store(false);
        g_ReceiveQueue.Reset(kReceiveQueueSize);
    }
    CScopedQueueMode(const CScopedQueueMode&) = delete;
    CScopedQueueMode& operator=(const CScopedQueueMode&) = delete;
};

// Runs a transfer on a thread of its own while the test drives a clock that moves only when told.
// Every wait of the test has a real-time limit, so that an engine that hangs fails the test.
class DrivenClockTest : public ScriptedTest {
protected:
    static constexpr std::chrono::seconds kRealTimeLimit{20};

    void SetUp() override {
        ScriptedTest::SetUp();
        SetClock(&m_drivenClock);
        MakeDatabaseFile(100, 5000, 6000);
    }

    void Start(CScriptedLink& link, TransferDirection direction, uint16_t wLinkCode = LINK_SERIAL) {
        m_pLink = &link;
        m_runner = std::thread([this, &link, direction, wLinkCode] {
            m_nResult.store(Run(link, direction, m_result, wLinkCode));
            m_bDone.store(true);
        });
    }

    // Lets clock time pass in 5 ms steps while the worker waits, until it has waited nMs or ended.
    void Pass(int nMs) {
        const auto limit = std::chrono::steady_clock::now() + kRealTimeLimit;
        for (int nPassed = 0; nPassed < nMs && !m_bDone.load();) {
            if (std::chrono::steady_clock::now() > limit) {
                ADD_FAILURE() << "the worker neither waited nor ended within " << kRealTimeLimit.count() << " s";
                return;
            }
            if (m_drivenClock.Waiters() > 0) {
                m_drivenClock.Advance(Milliseconds(5));
                nPassed += 5;
            } else {
                std::this_thread::yield();
            }
        }
    }

    // Drives the clock until the worker ends. One that has not ended in time is made to see its
    // link lost; one that does not end even then stops the test program, which ctest reports.
    int Finish() {
        const auto limit = std::chrono::steady_clock::now() + kRealTimeLimit;
        while (!m_bDone.load() && std::chrono::steady_clock::now() < limit) {
            Pass(5);
        }
        if (!m_bDone.load()) {
            ADD_FAILURE() << "the transfer did not end; its link is dropped";
            m_pLink->SetLost(true);
            const auto lastLimit = std::chrono::steady_clock::now() + kRealTimeLimit;
            while (!m_bDone.load() && std::chrono::steady_clock::now() < lastLimit) {
                Pass(5);
            }
            if (!m_bDone.load()) {
                std::fprintf(stderr, "the transfer ignores a lost link: giving up\n");
                std::abort();
            }
        }
        m_runner.join();
        return m_nResult.load();
    }

    // The cancel sink of the transfer view once it has opened; when it does not open, the transfer
    // is ended (the link found lost) and null returned.
    std::shared_ptr<CTransferCancelSink> SinkOnceOpen() {
        const auto limit = std::chrono::steady_clock::now() + kRealTimeLimit;
        while (std::chrono::steady_clock::now() < limit) {
            if (auto pSink = LastCancelSink(m_frontEnd)) {
                return pSink;
            }
            std::this_thread::yield();
        }
        ADD_FAILURE() << "the transfer view did not open";
        m_pLink->SetLost(true);
        Finish();
        return nullptr;
    }

    ManualClock m_drivenClock{false};
    CScriptedLink* m_pLink = nullptr;
    std::thread m_runner;
    std::atomic<bool> m_bDone{false};
    std::atomic<int> m_nResult{1};
    ZmodemResult m_result;
};

TEST_F(DrivenClockTest, CancelDuringReceiveSendsZabortAndTenCan) {
    CScriptedLink link;  // a sender that never starts
    Start(link, TransferDirection::Receive);
    const auto pSink = SinkOnceOpen();
    ASSERT_NE(pSink, nullptr);
    Pass(1000);
    pSink->OnTransferCancel();
    EXPECT_EQ(Finish(), -4);
    EXPECT_EQ(link.Headers(ZABORT).size(), 1u);
    EXPECT_EQ(CancelRuns(link), std::vector<int>{10});
    EXPECT_TRUE(ShowedStatus("  Send ZABORT..."));
    // The worker has ended: a late cancel does nothing.
    pSink->OnTransferCancel();
    EXPECT_EQ(CancelRuns(link), std::vector<int>{10});
}

TEST_F(DrivenClockTest, CancelDuringSendSendsZcanTwiceAndTenCan) {
    CScriptedLink link;  // a receiver that never answers
    Start(link, TransferDirection::Send);
    const auto pSink = SinkOnceOpen();
    ASSERT_NE(pSink, nullptr);
    Pass(1000);
    pSink->OnTransferCancel();
    EXPECT_EQ(Finish(), -4);
    EXPECT_EQ(link.Headers(ZRQINIT).size(), 1u);
    EXPECT_EQ(CancelRuns(link), (std::vector<int>{5, 5, 10}));
    EXPECT_EQ(CountStatus("  Send ZCAN..."), 2);
}

TEST_F(DrivenClockTest, CancelInTheFinalWaitIsNeverASuccess) {
    // The data went through, but the receiver never sends its final ZRINIT: the user cancels
    // while the sender still waits for it (the wait gives up by itself only after eleven
    // time-outs), and the transfer then fails.
    CScriptedLink link;
    ReceiverFaults faults;
    faults.bNoFinalZrinit = true;
    CScriptedReceiver receiver(faults);
    receiver.Attach(link);
    Start(link, TransferDirection::Send);
    const auto pSink = SinkOnceOpen();
    ASSERT_NE(pSink, nullptr);
    Pass(20000);
    EXPECT_FALSE(m_bDone.load());
    EXPECT_EQ(receiver.Received().size(), 5000u);
    pSink->OnTransferCancel();
    EXPECT_EQ(Finish(), -4);
    EXPECT_EQ(CancelRuns(link), (std::vector<int>{5, 5, 10}));
}

TEST_F(DrivenClockTest, CancelWithTheModemCallDownEndsAsLinkLost) {
    CScriptedLink link;
    Start(link, TransferDirection::Receive, LINK_MODEM);
    const auto pSink = SinkOnceOpen();
    ASSERT_NE(pSink, nullptr);
    Pass(100);
    link.SetLost(true);
    pSink->OnTransferCancel();
    EXPECT_EQ(Finish(), -3);
    EXPECT_TRUE(ShowedStatus("  Disconnected"));
    EXPECT_TRUE(CancelRuns(link).empty());
}

// With a clock that jumps over every wait.
using TimeoutTest = ScriptedTest;

// A line that never goes quiet, with a clock that jumps over every wait.
class NoisyLineTest : public ScriptedTest {
protected:
    void SetUp() override {
        ScriptedTest::SetUp();
        MakeDatabaseFile(100, 5000, 6000);
    }
    // Cancels the transfer from the view once the engine has read nBytes of the link's noise;
    // returns the noise read by then.
    std::shared_ptr<long> CancelAtNoise(CScriptedLink& link, long nBytes) {
        auto pTakenAtCancel = std::make_shared<long>(0);
        link.AtNoise(nBytes, [this, &link, pTakenAtCancel] {
            *pTakenAtCancel = link.NoiseTaken();
            LastCancelSink(m_frontEnd)->OnTransferCancel();
        });
        return pTakenAtCancel;
    }
};

TEST_F(NoisyLineTest, EachHuntEndsAsATimeOutSoTheFirstWaitGivesUp) {
    // Each hunt gives up after its limit of bytes without a header; the first wait's retry rule
    // then ends the transfer, as it would after eleven silent waits.
    for (const TransferDirection direction : {TransferDirection::Receive, TransferDirection::Send}) {
        SCOPED_TRACE(direction == TransferDirection::Send ? "send" : "receive");
        const int nTimeoutsBefore = CountStatus("  ZRINIT Timeout[10]:");
        CScriptedLink link;
        link.SetNoise({'x'});
        ZmodemResult result;
        EXPECT_EQ(Run(link, direction, result), -4);
        EXPECT_EQ(CountStatus("  ZRINIT Timeout[10]:"), nTimeoutsBefore + 1);
        EXPECT_EQ(result.nErrors, 11);
        EXPECT_LT(link.NoiseTaken(), 12L * link.HeaderHuntLimit());
        EXPECT_EQ(link.Headers(ZRQINIT).size(), direction == TransferDirection::Send ? 11u : 0u);
    }
}

TEST_F(NoisyLineTest, CancelEndsAHuntAtOnce) {
    struct Case {
        TransferDirection direction;
        std::vector<int> cancelRuns;
    };
    for (const Case& c : {Case{TransferDirection::Receive, {10}}, Case{TransferDirection::Send, {5, 5, 10}}}) {
        SCOPED_TRACE(c.direction == TransferDirection::Send ? "send" : "receive");
        CScriptedLink link;
        link.SetNoise({'x', '*', 0x11});
        const auto pTakenAtCancel = CancelAtNoise(link, 1000);
        ZmodemResult result;
        EXPECT_EQ(Run(link, c.direction, result), -4);
        // Not a byte is read after the cancel, though the line goes on sending.
        EXPECT_EQ(link.NoiseTaken(), *pTakenAtCancel);
        EXPECT_EQ(CancelRuns(link), c.cancelRuns);
    }
}

TEST_F(NoisyLineTest, TheZfileWaitResendsZfileAfterEachHuntUntilCancelled) {
    // The receiver takes ZSINIT and then only sends noise. The wait for ZRPOS has no retry limit:
    // each hunt that finds no header counts as a time-out and ZFILE goes out again, until Cancel.
    CScriptedLink link;
    bool bNoisy = false;
    link.SetScript([&](const PeerFrame& frame) -> PeerBytes {
        if (frame.kind == PeerFrame::Kind::HexHeader && frame.nType == ZRQINIT) {
            const uint8_t abFlags[4] = {0, 0, 0, 0x23};
            return peer::HexHeaderBytes(ZRINIT, abFlags);
        }
        if (frame.kind == PeerFrame::Kind::BinaryHeader && frame.nType == ZSINIT) {
            return peer::HexHeader(ZACK, 0);
        }
        if (frame.kind == PeerFrame::Kind::BinaryHeader && frame.nType == ZFILE && !bNoisy) {
            bNoisy = true;
            link.SetNoise({'x', '*', 0x11});
            CancelAtNoise(link, 10L * link.HeaderHuntLimit() + 100);
        }
        return {};
    });
    ZmodemResult result;
    EXPECT_EQ(Run(link, TransferDirection::Send, result), -4);
    EXPECT_EQ(link.Headers(ZFILE).size(), 11u);
    EXPECT_EQ(CancelRuns(link), (std::vector<int>{5, 5, 10}));
}

TEST_F(TimeoutTest, TimedByteReadGivesUpAfterItsPolls) {
    // The serial link, reading the queue its watch thread fills, polls 700 times 5 ms apart
    // (3.5 s); a link may say otherwise.
    CScopedQueueMode queueMode;
    CSerialPort port;  // in queue mode the link reads nothing from the port itself
    CSerialTransferLink serial(port, false);
    CScriptedLink fourPolls;
    fourPolls.SetBytePolls(4);
    struct Case {
        const char* szLink;
        CTransferLink& link;
        std::function<void(uint8_t)> arrive;
        int nTimeoutMs;
    };
    const Case cases[] = {
        {"serial", serial, [](uint8_t byByte) { g_ReceiveQueue.Write(&byByte, 1); }, 3500},
        {"four polls", fourPolls, [&](uint8_t byByte) { fourPolls.Send({byByte}); }, 20},
    };
    for (const Case& c : cases) {
        CZmodemSession session(c.link, LINK_SERIAL, CZmodemSession::kModeReceive, "x");
        const Clock::TimePoint start = m_clock.Now();
        EXPECT_EQ(session.ReadByteWithTimeout(), -1) << c.szLink;
        EXPECT_EQ(std::chrono::duration_cast<Milliseconds>(m_clock.Now() - start).count(), c.nTimeoutMs) << c.szLink;
        c.arrive(0x42);
        EXPECT_EQ(session.ReadByteWithTimeout(), 0x42) << c.szLink;
    }
}

TEST_F(TimeoutTest, ElevenTimeOutsWaitingForZrqinitEndWithMinusFour) {
    MakeDatabaseFile(100, 5000, 6000);
    CScriptedLink link;
    const Clock::TimePoint start = m_clock.Now();
    ZmodemResult result;
    EXPECT_EQ(Run(link, TransferDirection::Receive, result), -4);
    EXPECT_EQ(CountStatus("  ZRINIT Timeout[10]:"), 1);
    EXPECT_EQ(result.nErrors, 11);
    EXPECT_GE(std::chrono::duration_cast<Milliseconds>(m_clock.Now() - start).count(), 11 * 3500);
    EXPECT_TRUE(link.Written().empty());  // nothing is sent while waiting
}

TEST_F(TimeoutTest, RunnerWithoutALinkFailsAndSaysWhy) {
    MakeDatabaseFile(100, 5000, 6000);
    ZmodemResult result;
    EXPECT_EQ(RunZmodemSend(TransferLinkHandle{}, m_dbFile.string(), LINK_SERIAL, result), -4);
    EXPECT_EQ(result.nResult, -4);
    EXPECT_TRUE(ShowedStatus("Error in Initializing..."));
    ASSERT_EQ(m_frontEnd.MessageBoxes().size(), 1u);
    EXPECT_EQ(m_frontEnd.MessageBoxes()[0].strText, "idComDev -- NULL");
    // LAN and USB bring their links with their own sessions.
    EXPECT_EQ(MakeTransferLink(LINK_LAN, TransferLinkHandle{}), nullptr);
    EXPECT_EQ(MakeTransferLink(LINK_USB, TransferLinkHandle{}), nullptr);
    const auto pIsdn = MakeTransferLink(LINK_ISDN, TransferLinkHandle{});
    ASSERT_NE(pIsdn, nullptr);
    uint8_t abByte[1] = {0};
    EXPECT_EQ(pIsdn->Write(abByte, 1), 0);
    EXPECT_EQ(pIsdn->Read(abByte, 1), 0);
    EXPECT_EQ(pIsdn->PendingInput(), 0);
}

TEST_F(TimeoutTest, TheViewOpensShowsTheTransferAndCloses) {
    MakeDatabaseFile(100, 5000, 6000);
    CScriptedLink link;
    CScriptedReceiver receiver(ReceiverFaults{});
    receiver.Attach(link);
    ZmodemResult result;
    EXPECT_EQ(Run(link, TransferDirection::Send, result), 0);
    const std::vector<FrontEndNotification> notifications = m_frontEnd.Notifications();
    ASSERT_GE(notifications.size(), 2u);
    EXPECT_EQ(notifications.front().kind, NotificationKind::TransferOpen);
    EXPECT_EQ(notifications.front().nTotal, 5000u);
    EXPECT_NE(notifications.front().pCancelSink, nullptr);
    EXPECT_EQ(notifications.back().kind, NotificationKind::TransferClose);
    EXPECT_EQ(TransferTexts(m_frontEnd, TransferField::Protocol),
              (std::vector<std::string>{"Send ZMODEM32", "DB Uploading through SERIAL Port"}));
    EXPECT_EQ(TransferTexts(m_frontEnd, TransferField::FileSize).front(), "5000 bytes");
    EXPECT_EQ(TransferTexts(m_frontEnd, TransferField::Transmitted).back(), "5000 bytes");
    uint64_t nLast = 0;
    for (const FrontEndNotification& notification : notifications) {
        if (notification.kind == NotificationKind::TransferProgress) {
            EXPECT_EQ(notification.nTotal, 5000u);
            nLast = notification.nCurrent;
        }
    }
    EXPECT_EQ(nLast, 5000u);
    EXPECT_EQ(g_dwCurrentBytes.load(), 5000u);
}

}  // namespace
