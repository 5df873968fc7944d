// The TCP link's packet reader and frame sender against a plain loopback peer that plays the
// system's side byte for byte: frames handed out one at a time, stray bytes skipped within the
// same read, the reader's give-ups and their dots, and the send dump without the password.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "links/Frames.h"
#include "links/JobState.h"
#include "links/TcpPackets.h"
#include "links/TcpThread.h"
#include "tests/support/TcpTestPeer.h"
#include "tests/support/FastClock.h"
#include "tests/support/HeadlessFrontEnd.h"
#include "tests/support/PollUntil.h"
#include "tests/support/ScopedGlobals.h"
#include "tests/support/TempDir.h"

namespace {

using std::chrono::milliseconds;
using Bytes = std::vector<uint8_t>;

const Bytes kNegoStart = {0x02, 0x10, 0x10, 0x03};
const Bytes kPasswordAck = {0x02, 0x10, 0x19, 0x03};
const Bytes kStartAck = {0x02, 0x10, 0x17, 0x01, 0x12, 0x03};

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

class TcpPacketsTest : public ::testing::Test {
protected:
    TcpPacketsTest() : m_trace(m_dir.Path().string(), "12311201") {
        g_abSendBuffer.Reset(20480);
        g_abRecvBuffer.Reset(32768);
        g_bQueueMode.store(false);
    }

    void SetUp() override {
        ASSERT_TRUE(TCP_StartThread(m_thread));
        m_thread.SetServer(m_peer.Host(), m_peer.Port());
        ASSERT_TRUE(TCP_PostAndWait(m_thread, WM_TCP_CONNECT));
        m_thread.SetBuffers(g_abSendBuffer, g_abRecvBuffer);
        ASSERT_TRUE(m_peer.Accept());
    }

    // Sends bytes from the peer and waits until the thread has them all in the receive buffer.
    void Arrive(const Bytes& abBytes) {
        const int nBefore = g_abRecvBuffer.Count();
        ASSERT_TRUE(m_peer.Send(abBytes));
        ASSERT_TRUE(PollUntil([&] { return g_abRecvBuffer.Count() == nBefore + static_cast<int>(abBytes.size()); }));
    }

    Bytes Read() {
        uint8_t abFrame[kPacketBufferSize];
        const int n = TCP_ReadPacket(m_thread, abFrame, kPacketBufferSize, kTcpLinkTraits);
        return n < 0 ? Bytes() : Bytes(abFrame, abFrame + n);
    }

    int CountMonitorLines(const std::string& strLine) const {
        const std::vector<std::string> lines = m_frontEnd.MonitorLines();
        return static_cast<int>(std::count(lines.begin(), lines.end(), strLine));
    }

    CTempDir m_dir;
    CScopedTraceLocation m_trace;
    CHeadlessFrontEnd m_frontEnd;
    CTcpTestPeer m_peer;
    // A test's fast clock, where it wants one: it outlives the thread, which reads it to the end.
    std::optional<CFastClock> m_fastClock;
    CTCPThread m_thread;
};

TEST_F(TcpPacketsTest, TwoFramesOfOneArrivalAreHandedOutOneByOne) {
    Arrive(Concat({kNegoStart, kPasswordAck}));
    EXPECT_EQ(Read(), kNegoStart);
    EXPECT_EQ(g_abRecvBuffer.Pending(), kPasswordAck);
    EXPECT_EQ(Read(), kPasswordAck);
    EXPECT_EQ(g_abRecvBuffer.Count(), 0);
}

TEST_F(TcpPacketsTest, AFrameSplitOverArrivalsIsAssembled) {
    std::thread system([&] {
        for (uint8_t byte : kStartAck) {
            m_peer.Send({byte});
            std::this_thread::sleep_for(milliseconds(30));
        }
    });
    EXPECT_EQ(Read(), kStartAck);
    system.join();
}

// Stray bytes in front of a reply, or a frame that can never complete (an unknown class), do not
// cost the wait its reply: the reader drops them and finds the packet in the same read.
struct StrayCase {
    const char* szName;
    Bytes abStray;
};

class TcpPacketsStrayTest : public TcpPacketsTest, public ::testing::WithParamInterface<StrayCase> {};

TEST_P(TcpPacketsStrayTest, APacketBehindStrayBytesIsFoundInTheSameRead) {
    Arrive(Concat({GetParam().abStray, kPasswordAck}));
    EXPECT_EQ(Read(), kPasswordAck);
}

INSTANTIATE_TEST_SUITE_P(Strays, TcpPacketsStrayTest,
                         ::testing::Values(StrayCase{"Noise", {0x41, 0x42, 0x0D, 0x0A}},
                                           StrayCase{"UnknownClass", {0x02, 0x77, 0x10, 0x03}},
                                           StrayCase{"LoneStx", {0x02}}),
                         [](const ::testing::TestParamInfo<StrayCase>& info) { return info.param.szName; });

// Stray bytes whose front STX is dropped, and then a reply that has not fully arrived: the reader
// waits for the rest within its passes, so the request costs no second attempt.
TEST_F(TcpPacketsTest, AReplyThatCompletesAfterDroppedStrayBytesIsFoundInTheSameRead) {
    Bytes abLong = {0x02, 0x10, 0x15, 0x50};
    abLong.resize(70, 0x41);
    struct Case {
        const char* szName;
        Bytes abStray;
    };
    const Case cases[] = {
        {"noise holding an STX", {0x55, 0xAA, 0x02, 0x99}},
        {"more than the buffer without a packet", abLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        const Bytes abFirstHalf(kPasswordAck.begin(), kPasswordAck.begin() + 2);
        const Bytes abSecondHalf(kPasswordAck.begin() + 2, kPasswordAck.end());
        Arrive(Concat({c.abStray, abFirstHalf}));
        std::thread system([&] {
            std::this_thread::sleep_for(milliseconds(300));
            m_peer.Send(abSecondHalf);
        });
        EXPECT_EQ(Read(), kPasswordAck);
        system.join();
        EXPECT_EQ(g_abRecvBuffer.Count(), 0);
    }
}

TEST_F(TcpPacketsTest, NothingArrivingGivesUpOnTheSixthFailedRequest) {
    m_fastClock.emplace();
    EXPECT_TRUE(Read().empty());
    EXPECT_EQ(CountMonitorLines(".#"), 5);
}

TEST_F(TcpPacketsTest, AFrameThatNeverCompletesGivesUpAfterTwentyOnePasses) {
    Arrive({0x02, 0x10});
    m_fastClock.emplace();
    EXPECT_TRUE(Read().empty());
    EXPECT_EQ(CountMonitorLines(".* "), 20);
    // The unfinished frame stays pending for the next read.
    EXPECT_EQ(g_abRecvBuffer.Count(), 2);
}

TEST_F(TcpPacketsTest, SendFrameSendsTheFrameAndDumpsItWithoutThePassword) {
    CTcpPacketLink link(m_thread);
    g_abAdminPassword.Set(AdminPassword{'4', '3', '2', '1'});
    const Bytes frame = BuildPasswordReq(g_abAdminPassword.Get());
    ASSERT_TRUE(link.SendFrame(frame));
    EXPECT_EQ(m_peer.Receive(frame.size()), frame);
    EXPECT_EQ(CountMonitorLines(" WriteData[9]: 02 10 18 04 03"), 1);
    g_abAdminPassword.Set(AdminPassword{});
}

TEST_F(TcpPacketsTest, TheLinkIsLostOnceTheControlSocketHasClosed) {
    CTcpPacketLink link(m_thread);
    EXPECT_FALSE(link.IsLinkLost());
    m_peer.CloseConnection();
    EXPECT_TRUE(PollUntil([&] { return link.IsLinkLost(); }));
    EXPECT_FALSE(link.SendFrame(kNegoStart));
}

}  // namespace
