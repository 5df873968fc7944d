// The LAN link under the ZMODEM engine: received bytes reach the engine's byte reader straight
// from g_ReceiveQueue (no request to the control thread per byte, so they flow even with the
// thread gone), a byte read waits as long as on LAN it always did and ends early when a byte
// comes, the sender's pacing on g_evTcpSendDone, and the cancels: a full send buffer, and a send
// on a closed control socket while (and only while) the transfer runs.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "links/Frames.h"
#include "links/JobState.h"
#include "links/Numbering.h"
#include "transfer/LanTransferLink.h"
#include "transfer/SenderPacing.h"
#include "transfer/ZmodemSession.h"
#include "tests/support/FastClock.h"
#include "tests/support/PollUntil.h"
#include "tests/support/ScopedGlobals.h"
#include "tests/support/StepClock.h"
#include "tests/transfer/TcpLinkFixture.h"

namespace {

using std::chrono::milliseconds;
using Bytes = std::vector<uint8_t>;

class TcpLanLinkTest : public TcpLinkFixture {
protected:
    TcpLanLinkTest() : m_session(m_link, LINK_LAN, CZmodemSession::kModeReceive, "unused.usr") {}

    CLanTransferLink m_link{m_thread};
    CZmodemSession m_session;
};

TEST_F(TcpLanLinkTest, QueuedBytesReachTheByteReaderWithoutTheControlThread) {
    std::mt19937 random(4);
    Bytes abSent(100000);
    for (uint8_t& byte : abSent) {
        byte = static_cast<uint8_t>(random());
    }
    std::thread system([&] { m_control.Send(abSent); });
    // The thread takes in what fits in the queue; then it is stopped, so nothing but the queue
    // itself can hand out the bytes.
    ASSERT_TRUE(PollUntil([] { return g_ReceiveQueue.GetFreeSpace() == 0; }));
    ASSERT_TRUE(TCP_StopThread(m_thread));
    system.join();

    Bytes abGot;
    while (abGot.size() < static_cast<size_t>(kReceiveQueueSize)) {
        const int nByte = m_session.ReadByteWithTimeout();
        if (nByte < 0) {
            break;
        }
        abGot.push_back(static_cast<uint8_t>(nByte));
    }
    ASSERT_EQ(abGot.size(), static_cast<size_t>(kReceiveQueueSize));
    EXPECT_TRUE(std::equal(abGot.begin(), abGot.end(), abSent.begin()));
}

TEST_F(TcpLanLinkTest, AByteReadWithNothingArrivingTimesOutAfterFiveReceiveWaits) {
    // The reader is the only one to wait on the clock: each of its waits passes at once.
    ManualClock clock(true);
    CScopedClock useClock(clock);
    const Clock::TimePoint tStart = clock.Now();
    EXPECT_EQ(m_session.ReadByteWithTimeout(), -1);
    // Five receive requests of 21 polls of 50 ms, 5 ms apart.
    EXPECT_EQ(std::chrono::duration_cast<milliseconds>(clock.Now() - tStart), milliseconds(5270));
}

TEST_F(TcpLanLinkTest, AByteThatComesDuringTheWaitEndsItAtOnce) {
    CStepClock clock;
    CScopedClock useClock(clock);
    std::atomic<int> nGot{-2};
    std::thread reader([&] { nGot.store(m_session.ReadByteWithTimeout()); });
    // The byte comes once the reader waits; the clock moves on only while it waits again.
    EXPECT_TRUE(PollUntil([&] { return clock.Waiters() > 0; }));
    const Clock::TimePoint tSent = clock.Now();
    m_control.Send({0x2A});
    EXPECT_TRUE(clock.RunUntil([&] { return nGot.load() != -2; }, 1));
    reader.join();
    EXPECT_EQ(nGot.load(), 0x2A);
    EXPECT_LT(clock.Now() - tSent, milliseconds(5270)) << "the byte did not end the wait";
}

TEST_F(TcpLanLinkTest, TheWaitCountIsTheIndexOfTheReceiveTryAByteReadReached) {
    // A byte read on LAN is a row of receive tries of 1050 ms, 5 ms apart: the wait count counts
    // the tries, up to the tool's polls, not the 5 ms slices of the whole wait.
    // The control thread reads the process clock at any time: every clock the test installs
    // lives until the test's end, so that thread never reads one that has gone.
    ManualClock dbTimeoutClock(true);
    ManualClock upgradeTimeoutClock(true);
    CStepClock dbStepClock;
    CStepClock upgradeStepClock;
    const struct {
        const char* szTool;
        const ZmodemSenderTraits* pTraits;
        int nLastTry;
        milliseconds timeout;
        ManualClock* pTimeoutClock;
        CStepClock* pStepClock;
    } tools[] = {{"database tool", &kDbToolSenderTraits, 4, milliseconds(5270), &dbTimeoutClock, &dbStepClock},
                 {"upgrade tool", &kUpgradeSenderTraits, 100, milliseconds(106550), &upgradeTimeoutClock,
                  &upgradeStepClock}};
    for (const auto& tool : tools) {
        SCOPED_TRACE(tool.szTool);
        SetSenderTraits(*tool.pTraits);
        {
            ManualClock& clock = *tool.pTimeoutClock;
            CScopedClock useClock(clock);
            g_nWaitCount.store(0);
            const Clock::TimePoint tStart = clock.Now();
            EXPECT_EQ(m_session.ReadByteWithTimeout(), -1);
            EXPECT_EQ(std::chrono::duration_cast<milliseconds>(clock.Now() - tStart), tool.timeout);
            EXPECT_EQ(g_nWaitCount.load(), tool.nLastTry);
        }
        {
            // A byte 2.2 s into the wait comes in the third try.
            CStepClock& clock = *tool.pStepClock;
            CScopedClock useClock(clock);
            g_nWaitCount.store(0);
            std::atomic<int> nGot{-2};
            const Clock::TimePoint tStart = clock.Now();
            std::thread reader([&] { nGot.store(m_session.ReadByteWithTimeout()); });
            EXPECT_TRUE(clock.RunUntil([&] { return clock.Now() - tStart >= milliseconds(2200); }, 1));
            m_control.Send({0x2A});
            EXPECT_TRUE(clock.RunUntil([&] { return nGot.load() != -2; }, 1));
            reader.join();
            EXPECT_EQ(nGot.load(), 0x2A);
            EXPECT_EQ(g_nWaitCount.load(), 2);
        }
    }
    SetSenderTraits(kDbToolSenderTraits);
}

TEST_F(TcpLanLinkTest, WritesGoOutAndReleaseTheSendersPacing) {
    const Bytes abFrame = {'*', '*', 0x18, 'B', '0', '1'};
    EXPECT_EQ(m_link.Write(abFrame.data(), static_cast<int>(abFrame.size())), 1);
    EXPECT_EQ(m_control.Receive(abFrame.size()), abFrame);
    // The send went out: the wait before the next sub-packet is over at once, the one after it is not.
    CFastClock clock;
    Clock::TimePoint tStart = clock.Now();
    m_link.BeforeDataSubPacket();
    EXPECT_LT(clock.Now() - tStart, milliseconds(100));
    tStart = clock.Now();
    m_link.BeforeDataSubPacket();
    EXPECT_GE(clock.Now() - tStart, milliseconds(10000));
    // A cancelled transfer does not wait.
    m_link.OnTransferStart(m_session);
    m_session.RequestCancel();
    tStart = clock.Now();
    m_link.BeforeDataSubPacket();
    EXPECT_LT(clock.Now() - tStart, milliseconds(100));
    m_link.OnTransferEnd();
}

TEST_F(TcpLanLinkTest, AFullSendBufferCancelsTheTransfer) {
    m_link.OnTransferStart(m_session);
    g_abSendBuffer.Reset(16);
    const Bytes abTooMuch(16, 0x41);
    EXPECT_EQ(m_link.Write(abTooMuch.data(), static_cast<int>(abTooMuch.size())), 0);
    EXPECT_TRUE(m_session.CancelRequested());
    m_link.OnTransferEnd();
}

TEST_F(TcpLanLinkTest, ASendOnAClosedControlSocketCancelsTheRunningTransferOnly) {
    m_control.CloseConnection();
    ASSERT_TRUE(PollUntil([&] { return m_link.IsLost(); }));
    const uint8_t byCan = 0x18;

    // Before the transfer runs, and after it ended, nothing is cancelled.
    EXPECT_EQ(m_link.Write(&byCan, 1), 0);
    EXPECT_FALSE(m_session.CancelRequested());
    m_link.OnTransferStart(m_session);
    m_link.OnTransferEnd();
    EXPECT_EQ(m_link.Write(&byCan, 1), 0);
    EXPECT_FALSE(m_session.CancelRequested());

    m_link.OnTransferStart(m_session);
    EXPECT_EQ(m_link.Write(&byCan, 1), 0);
    EXPECT_TRUE(m_session.CancelRequested());
    m_link.OnTransferEnd();
}

TEST_F(TcpLanLinkTest, DroppingInputEmptiesTheQueueAndOutputTheSendBuffer) {
    m_control.Send({1, 2, 3});
    ASSERT_TRUE(PollUntil([] { return !g_ReceiveQueue.IsEmpty(); }));
    EXPECT_EQ(m_link.PendingInput(), 1);
    m_link.DropInput();
    EXPECT_EQ(m_link.PendingInput(), 0);
    const uint8_t abBytes[2] = {7, 8};
    g_abSendBuffer.Append(abBytes, 2);
    m_link.DropOutput();
    EXPECT_EQ(g_abSendBuffer.Count(), 0);
}

}  // namespace
