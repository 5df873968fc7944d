// Our sender to lrzsz's rz over a pty pair, with the TKX-900 serial pacing at 57600 baud (no pause,
// a ZCRCQ every 25 sub-packets, 1024-byte sub-packets): the block arrives byte for byte.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "links/JobState.h"
#include "links/Numbering.h"
#include "platform/ProfileKeys.h"
#include "tests/transfer/SerialPeerFixture.h"

namespace {

class LrzszSendTest : public SerialPeerTest {
protected:
    // Puts the block into a database file between other bytes, sends it to rz and returns what rz
    // wrote.
    Bytes SendBlock(const Bytes& block, const std::vector<std::string>& rzArgs, ZmodemResult& result) {
        const Bytes before = RandomBytes(176 + 333, 7);
        const Bytes after = RandomBytes(1000, 8);
        Bytes file = before;
        file.insert(file.end(), block.begin(), block.end());
        file.insert(file.end(), after.begin(), after.end());
        const std::filesystem::path dbFile = m_dir / "block.usr";
        WriteWholeFile(dbFile, file);
        SetBlock(static_cast<uint32_t>(before.size()), static_cast<uint32_t>(block.size()));

        StartPeer(rzArgs);
        const int nResult = RunTransfer(TransferDirection::Send, dbFile, result);
        EXPECT_EQ(nResult, result.nResult);
        int nStatus = -1;
        if (WaitForPeer(10000, nStatus)) {
            EXPECT_EQ(nStatus, 0) << m_peer.Stderr();
        }
        // rz takes the name part of the ZFILE name: the file's base name, never our directory.
        return ReadWholeFile(m_peerDir / "block.usr");
    }
};

struct SendCase {
    const char* szName;
    Bytes block;
    std::vector<std::string> rzArgs;
};

Bytes RepeatPattern(const Bytes& pattern, size_t nCount) {
    Bytes bytes(nCount);
    for (size_t n = 0; n < nCount; ++n) {
        bytes[n] = pattern[n % pattern.size()];
    }
    return bytes;
}

Bytes AllByteValues(size_t nRounds) {
    Bytes bytes;
    for (size_t nRound = 0; nRound < nRounds; ++nRound) {
        for (int n = 0; n < 256; ++n) {
            bytes.push_back(static_cast<uint8_t>(n));
        }
    }
    return bytes;
}

SendCase SendCaseOf(int nIndex) {
    switch (nIndex) {
        case 0:
            return {"Random1MiB", RandomBytes(1 << 20, 1), {"rz", "-b", "-y", "-q"}};
        case 1:
            return {"MultipleOfSubPacketLength", RandomBytes(25 * 1024, 2), {"rz", "-b", "-y", "-q"}};
        case 2:
            return {"OnlyAlwaysEscapedBytes", RepeatPattern({0x18, 0x11, 0x13}, 5 * 1024 + 7), {"rz", "-b", "-y", "-q"}};
        default:
            return {"All256ValuesToEscapingReceiver", AllByteValues(40), {"rz", "-b", "-y", "-q", "-e"}};
    }
}

class LrzszSendCaseTest : public LrzszSendTest, public ::testing::WithParamInterface<int> {};

TEST_P(LrzszSendCaseTest, BlockArrivesByteForByte) {
    const SendCase sendCase = SendCaseOf(GetParam());
    ZmodemResult result;
    const Bytes received = SendBlock(sendCase.block, sendCase.rzArgs, result);
    EXPECT_EQ(result.nResult, 0);
    // The record counts every data byte sent: a peer's ZRPOS under load makes some go twice.
    EXPECT_GE(result.dwBytes, sendCase.block.size());
    EXPECT_TRUE(received == sendCase.block) << "rz received " << received.size() << " bytes";
}

INSTANTIATE_TEST_SUITE_P(Blocks, LrzszSendCaseTest, ::testing::Range(0, 4),
                         [](const ::testing::TestParamInfo<int>& info) { return SendCaseOf(info.param).szName; });

}  // namespace

namespace {

// Waits (real time) until the transfer view shows that data has gone out.
bool WaitForProgress(const CHeadlessFrontEnd& frontEnd, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        for (const FrontEndNotification& notification : frontEnd.Notifications()) {
            if (notification.kind == NotificationKind::TransferProgress && notification.nCurrent > 0) {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST_F(LrzszSendTest, CancelReachesRzAndTheTransferFails) {
    // 256-byte sub-packets at 9600 baud make the transfer last long enough to cancel it midway.
    g_nBaudIndex.store(3);
    const Bytes block = RandomBytes(4 << 20, 21);
    const std::filesystem::path dbFile = m_dir / "block.usr";
    WriteWholeFile(dbFile, block);
    SetBlock(0, static_cast<uint32_t>(block.size()));
    StartPeer({"rz", "-b", "-y", "-q"});
    std::thread canceller([this] {
        if (WaitForProgress(m_frontEnd, 10000)) {
            LastCancelSink(m_frontEnd)->OnTransferCancel();
        }
    });
    ZmodemResult result;
    EXPECT_EQ(RunTransfer(TransferDirection::Send, dbFile, result), -4);
    canceller.join();
    EXPECT_LT(result.dwBytes, block.size());
    int nStatus = -1;
    if (WaitForPeer(10000, nStatus)) {
        EXPECT_NE(nStatus, 0);  // rz saw the cancel
    }
    EXPECT_EQ(TransferTexts(m_frontEnd, TransferField::Status).back(), "  Send ZCAN...");
}

TEST_F(LrzszSendTest, ModemCallThatDropsEndsTheTransfer) {
    // The port takes over the call's descriptor; the call drops midway.
    m_port.Close();
    WriteProfileInt(kProfConnectionType, CONN_MODEM);
    const int hCall = open(m_link.OurDevicePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(hCall, 0);
    g_hModemComm.store(hCall);
    g_bCallConnected.store(true);
    ASSERT_TRUE(m_port.Open("1", 6));
    g_nBaudIndex.store(3);
    const Bytes block = RandomBytes(4 << 20, 22);
    const std::filesystem::path dbFile = m_dir / "block.usr";
    WriteWholeFile(dbFile, block);
    SetBlock(0, static_cast<uint32_t>(block.size()));
    StartPeer({"rz", "-b", "-y", "-q"});
    std::thread hangUp([this] {
        if (WaitForProgress(m_frontEnd, 10000)) {
            g_bCallConnected.store(false);
        }
    });
    ZmodemResult result;
    g_bQueueMode.store(true);
    CSerialWatchThread watch;
    watch.Start(m_port);
    EXPECT_EQ(RunZmodemSend(TransferLinkHandle{&m_port}, dbFile.string(), LINK_MODEM, result), -3);
    hangUp.join();
    EXPECT_TRUE(watch.WaitForEnd(std::chrono::milliseconds(1000)));  // it ends by itself
    g_bQueueMode.store(false);
    EXPECT_EQ(TransferTexts(m_frontEnd, TransferField::Protocol).back(), "DB Uploading through MODEM");
    EXPECT_EQ(TransferTexts(m_frontEnd, TransferField::Status).back(), "  Disconnected");
    m_peer.Kill();
    m_port.Close();
    close(hCall);
    g_hModemComm.store(-1);
}

}  // namespace
