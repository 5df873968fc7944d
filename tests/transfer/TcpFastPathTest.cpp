// The LAN link's fast data paths against a plain peer on port 9777 of the control connection's
// address: a download is complete with exactly the block (never a byte beyond it, a close right
// after the last byte is fine, an early close or silence fails); an upload sends everything from
// the block's start to the end of the file and fails on a peer that goes away or a file it cannot
// read; each tool's upload opens and counts in its own words. The fixed pauses run on a fast or a
// driven clock.
#include <gtest/gtest.h>

#include <future>
#include <random>
#include <string>
#include <vector>

#include "links/JobState.h"
#include "links/Numbering.h"
#include "platform/Format.h"
#include "transfer/DbFile.h"
#include "transfer/LanTransferLink.h"
#include "transfer/SenderPacing.h"
#include "transfer/TcpFastPath.h"
#include "transfer/ZmodemSession.h"
#include "tests/support/FastClock.h"
#include "tests/support/PollUntil.h"
#include "tests/support/TextFiles.h"
#include "tests/transfer/SerialPeerFixture.h"
#include "tests/transfer/TcpLinkFixture.h"

namespace {

using std::chrono::milliseconds;
using Bytes = std::vector<uint8_t>;

Bytes RandomBytes(size_t nCount, uint32_t dwSeed) {
    std::mt19937 random(dwSeed);
    Bytes abBytes(nCount);
    for (uint8_t& byte : abBytes) {
        byte = static_cast<uint8_t>(random());
    }
    return abBytes;
}

constexpr uint32_t kBlockOffset = 176 + 4096;
constexpr uint32_t kBlockSize = 300000;

class TcpFastPathTest : public TcpLinkFixture {
protected:
    TcpFastPathTest() : m_data(m_strHost, FAST_DATA_TCP_PORT) {}
    ~TcpFastPathTest() override { g_hDBFile.Close(); }

    // A download into a file of 0xEE bytes that reaches beyond the block.
    int RunReceive(const std::function<void(CTcpTestPeer&)>& system) {
        m_strFile = FilePath("download.usr");
        WriteFile(m_strFile, Bytes(kBlockOffset + kBlockSize + 5000, 0xEE));
        g_dwDBFileOffset.store(kBlockOffset);
        m_dwDBSize.store(kBlockSize);
        EXPECT_TRUE(g_hDBFile.Open(m_strFile, CDbFile::Mode::Write));
        CLanTransferLink link(m_thread);
        CZmodemSession session(link, LINK_LAN, CZmodemSession::kModeReceive, m_strFile);
        session.State().szFileName = m_strFile;
        m_pSession = &session;
        std::future<int> result = std::async(std::launch::async, [&] { return TCP_FASTDataReceive(session, m_thread); });
        system(m_data);
        const int nResult = result.get();
        m_pSession = nullptr;
        g_hDBFile.Close();
        return nResult;
    }

    int RunSend(const std::string& strFile, uint32_t dwOffset, const std::function<void(CTcpTestPeer&)>& system) {
        return RunSendBlock(strFile, dwOffset, kBlockSize, system);
    }

    int RunSendBlock(const std::string& strFile, uint32_t dwOffset, uint32_t dwBlockSize,
                     const std::function<void(CTcpTestPeer&)>& system) {
        g_dwDBFileOffset.store(dwOffset);
        m_dwDBSize.store(dwBlockSize);
        g_hDBFile.Open(strFile, CDbFile::Mode::Read);
        CLanTransferLink link(m_thread);
        CZmodemSession session(link, LINK_LAN, CZmodemSession::kModeSend, strFile);
        session.State().szZFileName = strFile;
        // The block as the sender's start sets it.
        session.SetBlock(dwOffset, dwBlockSize);
        m_pSession = &session;
        std::future<int> result = std::async(std::launch::async, [&] { return TCP_FASTDataSend(session, m_thread); });
        system(m_data);
        const int nResult = result.get();
        m_pSession = nullptr;
        g_hDBFile.Close();
        return nResult;
    }


    CTcpTestPeer m_data;
    std::string m_strFile;
    CZmodemSession* m_pSession = nullptr;
};

// ---- Download -----------------------------------------------------------------------------------

struct ReceiveCase {
    const char* szName;
    size_t nSystemSends;  // bytes the system sends before it closes the connection
    int nResult;
};

class TcpFastReceiveTest : public TcpFastPathTest, public ::testing::WithParamInterface<ReceiveCase> {};

TEST_P(TcpFastReceiveTest, TheBlockIsWrittenExactlyAndOnlyWhenWhole) {
    CFastClock clock;
    const Bytes abSystem = RandomBytes(GetParam().nSystemSends, 5);
    const int nResult = RunReceive([&](CTcpTestPeer& data) {
        ASSERT_TRUE(data.Accept());
        data.Send(abSystem);
        data.CloseConnection();
    });
    EXPECT_EQ(nResult, GetParam().nResult);

    const Bytes abFile = ReadFile(m_strFile);
    ASSERT_EQ(abFile.size(), kBlockOffset + kBlockSize + 5000);
    const size_t nWritten = std::min<size_t>(abSystem.size(), kBlockSize);
    EXPECT_TRUE(std::equal(abSystem.begin(), abSystem.begin() + static_cast<long>(nWritten), abFile.begin() + kBlockOffset));
    // Nothing before the block and nothing beyond what came (never beyond the block) changed.
    EXPECT_TRUE(std::all_of(abFile.begin(), abFile.begin() + kBlockOffset, [](uint8_t b) { return b == 0xEE; }));
    EXPECT_TRUE(std::all_of(abFile.begin() + kBlockOffset + static_cast<long>(nWritten), abFile.end(),
                            [](uint8_t b) { return b == 0xEE; }));
    if (nResult == 0) {
        EXPECT_TRUE(HasMonitorLine("TCP_FASTDataReceive : total send : 300000 bytes"));
        EXPECT_TRUE(m_frontEnd.MessageBoxes().empty());
    } else {
        // The early close is told to the user.
        EXPECT_EQ(m_frontEnd.MessageBoxes().size(), 1u);
        EXPECT_TRUE(HasMonitorLine("Socket is disconnected"));
    }
}

INSTANTIATE_TEST_SUITE_P(SystemSends, TcpFastReceiveTest,
                         ::testing::Values(ReceiveCase{"ExactlyTheBlockThenCloses", kBlockSize, 0},
                                           ReceiveCase{"MoreThanTheBlock", kBlockSize + 3000, 0},
                                           ReceiveCase{"HalfTheBlockThenCloses", kBlockSize / 2, -1},
                                           ReceiveCase{"NothingThenCloses", 0, -1}),
                         [](const ::testing::TestParamInfo<ReceiveCase>& info) { return info.param.szName; });

TEST_F(TcpFastPathTest, ASilentDataConnectionFailsAfterTheIdleLimit) {
    CFastClock clock;
    const int nResult = RunReceive([&](CTcpTestPeer& data) { ASSERT_TRUE(data.Accept()); });
    EXPECT_EQ(nResult, -1);
    EXPECT_TRUE(HasMonitorLine("Data connection stood still for 30 s"));
}

TEST_F(TcpFastPathTest, TheControlConnectionsLossEndsTheDownload) {
    CFastClock clock;
    const int nResult = RunReceive([&](CTcpTestPeer& data) {
        ASSERT_TRUE(data.Accept());
        data.Send(RandomBytes(1000, 1));
        m_control.CloseConnection();
    });
    EXPECT_EQ(nResult, -1);
    EXPECT_TRUE(HasMonitorLine("Main Socket is disconnected"));
}

TEST_F(TcpFastPathTest, CancelEndsTheDownloadAtOnce) {
    const int nResult = RunReceive([&](CTcpTestPeer& data) {
        ASSERT_TRUE(data.Accept());
        data.Send(RandomBytes(1000, 1));
        // The first bytes have been written (the transfer window was told so).
        ASSERT_TRUE(PollUntil([&] {
            for (const FrontEndNotification& notification : m_frontEnd.Notifications()) {
                if (notification.kind == NotificationKind::TransferProgress && notification.nCurrent == 1000) {
                    return true;
                }
            }
            return false;
        }));
        m_pSession->RequestCancel();
    });
    EXPECT_EQ(nResult, -1);
}

TEST_F(TcpFastPathTest, NoDataListenerIsAStartError) {
    CFastClock clock;
    m_data.CloseListener();
    EXPECT_EQ(RunReceive([](CTcpTestPeer&) {}), -1);
    EXPECT_TRUE(HasMonitorLine("------------Socket Start Error\n"));
}

// ---- Upload -------------------------------------------------------------------------------------

TEST_F(TcpFastPathTest, AnUploadSendsFromTheBlockToTheEndOfTheFile) {
    CFastClock clock;
    const std::string strFile = FilePath("upload.usr");
    const Bytes abFile = RandomBytes(kBlockOffset + 3 * kBlockSize, 9);
    WriteFile(strFile, abFile);
    const uint32_t dwSecondBlock = kBlockOffset + kBlockSize;
    Bytes abReceived;
    const int nResult = RunSend(strFile, dwSecondBlock, [&](CTcpTestPeer& data) {
        ASSERT_TRUE(data.Accept());
        abReceived = data.Receive(abFile.size(), std::chrono::seconds(20));
    });
    EXPECT_EQ(nResult, 0);
    EXPECT_TRUE(abReceived == Bytes(abFile.begin() + dwSecondBlock, abFile.end()));
    EXPECT_TRUE(HasMonitorLine("TCP_FASTDataSend : total send : 600000 bytes"));
}

TEST_F(TcpFastPathTest, ASystemThatGoesAwayFailsTheUpload) {
    CFastClock clock;
    const std::string strFile = FilePath("upload.usr");
    WriteFile(strFile, RandomBytes(64 << 20, 3));
    const int nResult = RunSend(strFile, kBlockOffset, [&](CTcpTestPeer& data) {
        ASSERT_TRUE(data.Accept());
        data.Receive(100000);
        data.CloseConnection(true);
    });
    EXPECT_EQ(nResult, -1);
    EXPECT_TRUE(HasMonitorLine(m_strHost + " : send() error : -1!"));
}

// How a system may end the data connection once the PC has sent its last byte and ended its
// sending. A reset fails the upload only while data it was sent was still unacknowledged, which a
// small receive window keeps so. The pause after the send runs on a driven clock that stands still
// while the send listens for the system's end: each end but the last thus comes within the pause,
// and the last row lets the pause run out with the connection still open.
enum class SystemEnd { Close, Reset, StaysOpen };

struct UploadEndCase {
    const char* szName;
    size_t nFileBytes;      // from the block's start to the end of the file
    int nReceiveBuffer;     // the system's socket receive buffer (0: the default)
    bool bTakesEverything;  // the system reads every byte and the end of the data before it ends
    SystemEnd eEnd;
    int nResult;
};

void PrintTo(const UploadEndCase& c, std::ostream* os) { *os << c.szName; }

class TcpFastSendEndTest : public TcpFastPathTest, public ::testing::WithParamInterface<UploadEndCase> {
protected:
    // The last byte of the upload has been counted: the send goes on to end its sending.
    bool EverythingCounted(size_t nFileBytes) const {
        for (const FrontEndNotification& notification : m_frontEnd.Notifications()) {
            if (notification.kind == NotificationKind::TransferProgress && notification.nCurrent == nFileBytes) {
                return true;
            }
        }
        return false;
    }
};

TEST_P(TcpFastSendEndTest, OnlyAResetBeforeEveryByteWasTakenFailsTheUpload) {
    const UploadEndCase& c = GetParam();
    ManualClock clock;
    CScopedClock scopedClock(clock);
    // The system listens on the data port with the receive buffer of the case.
    m_data.CloseListener();
    CTcpTestPeer system(m_strHost, FAST_DATA_TCP_PORT, 4, c.nReceiveBuffer);
    const std::string strFile = FilePath("upload.usr");
    WriteFile(strFile, RandomBytes(kBlockOffset + c.nFileBytes, 13));
    ASSERT_TRUE(system.IsListening());
    Bytes abReceived;
    bool bEndSeen = false;
    const Clock::TimePoint tStart = clock.Now();
    const int nResult = RunSend(strFile, kBlockOffset, [&](CTcpTestPeer&) {
        ASSERT_TRUE(system.Accept());
        if (c.bTakesEverything) {
            abReceived = system.Receive(c.nFileBytes, std::chrono::seconds(20));
            bEndSeen = system.WaitForEnd(std::chrono::seconds(20));
        } else {
            ASSERT_TRUE(PollUntil([&] { return EverythingCounted(c.nFileBytes); }, std::chrono::seconds(20)));
        }
        if (c.eEnd == SystemEnd::StaysOpen) {
            clock.Advance(milliseconds(1000));
            return;
        }
        // The acknowledgements of what it took go out before it ends.
        system.AcknowledgeAtOnce();
        system.CloseConnection(c.eEnd == SystemEnd::Reset);
    });
    EXPECT_EQ(nResult, c.nResult);
    if (c.bTakesEverything) {
        EXPECT_EQ(abReceived.size(), c.nFileBytes);
        EXPECT_TRUE(bEndSeen);
    }
    EXPECT_EQ(HasMonitorLine(FormatText("TCP_FASTDataSend : total send : %zu bytes", c.nFileBytes)), c.nResult == 0);
    EXPECT_EQ(HasMonitorLine("Socket is disconnected"), c.nResult != 0);
    EXPECT_TRUE(HasMonitorLine("DATASocket ShutDown..."));
    // The pause before the connection, then, after a send that went through, the whole second
    // after it, however early the system ended.
    EXPECT_EQ(clock.Now() - tStart, milliseconds(c.nResult == 0 ? 1500 : 500));
}

INSTANTIATE_TEST_SUITE_P(
    SystemEnds, TcpFastSendEndTest,
    ::testing::Values(UploadEndCase{"OrderlyCloseAfterTakingEverything", 200000, 0, true, SystemEnd::Close, 0},
                      UploadEndCase{"ResetAfterTakingEverything", 200000, 0, true, SystemEnd::Reset, 0},
                      UploadEndCase{"ResetWithTheWindowFull", 12000, 4096, false, SystemEnd::Reset, -1},
                      UploadEndCase{"ThePauseRunsOutWithTheConnectionOpen", 200000, 0, true, SystemEnd::StaysOpen, 0}),
    [](const ::testing::TestParamInfo<UploadEndCase>& info) { return info.param.szName; });

// Each tool's upload in its own words: the upgrade tool logs the image's size first and shows the
// data bytes transmitted, up to the image's size; the database tool traces the start of the send
// instead and shows no bytes transmitted.
TEST_F(TcpFastPathTest, EachToolsUploadOpensAndCountsInItsOwnWords) {
    CFastClock clock;
    const std::string strFile = FilePath("image.bin");
    const Bytes abImage = RandomBytes(70000, 17);
    WriteFile(strFile, abImage);
    const struct {
        const char* szName;
        const ZmodemSenderTraits* pTraits;
        bool bSizeLine;
        bool bStartTrace;
        std::vector<std::string> transmitted;  // the texts of the window's transmitted bytes
    } tools[] = {{"database tool", &kDbToolSenderTraits, false, true, {}},
                 {"upgrade tool", &kUpgradeSenderTraits, true, false, {"65536 bytes", "70000 bytes"}}};
    for (const auto& tool : tools) {
        SCOPED_TRACE(tool.szName);
        m_frontEnd.Clear();
        const size_t nTraceBefore = ReadText(TraceFilePath()).size();
        SetSenderTraits(*tool.pTraits);
        const int nResult = RunSendBlock(strFile, 0, static_cast<uint32_t>(abImage.size()), [&](CTcpTestPeer& data) {
            ASSERT_TRUE(data.Accept());
            data.Receive(abImage.size(), std::chrono::seconds(20));
        });
        SetSenderTraits(kDbToolSenderTraits);
        EXPECT_EQ(nResult, 0);
        const std::vector<std::string> lines = m_frontEnd.MonitorLines();
        const auto sizeLine = std::find(lines.begin(), lines.end(), "TCP_FASTDataSend : filesize : 70000 bytes");
        const auto totalLine = std::find(lines.begin(), lines.end(), "TCP_FASTDataSend : total send : 70000 bytes");
        EXPECT_EQ(sizeLine != lines.end(), tool.bSizeLine);
        EXPECT_NE(totalLine, lines.end());
        if (tool.bSizeLine) {
            EXPECT_LT(sizeLine, totalLine);
        }
        const std::vector<std::string> trace = TraceLineTexts(ReadText(TraceFilePath()).substr(nTraceBefore));
        EXPECT_EQ(ContainsLine(trace, "-----Start TCP_FASTDataSend()"), tool.bStartTrace);
        EXPECT_EQ(TransferTexts(m_frontEnd, TransferField::Transmitted), tool.transmitted);
    }
}

TEST_F(TcpFastPathTest, AFileThatCannotBeReadFailsTheUploadInsteadOfLooping) {
    CFastClock clock;
    // A directory opens, but every read of it fails.
    const std::string strDirectory = m_dir.Path().string();
    const int nResult = RunSend(strDirectory, 0, [&](CTcpTestPeer& data) { data.Accept(); });
    EXPECT_EQ(nResult, -1);
    EXPECT_TRUE(HasMonitorLine("TCP_FASTDataSend : file read error : -1!"));
}

}  // namespace
