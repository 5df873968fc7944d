#include "tests/transfer/SerialPeerFixture.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>

#include "links/JobState.h"
#include "links/Numbering.h"
#include "links/StatusLog.h"
#include "platform/ProfileKeys.h"
#include "transfer/SenderPacing.h"

Bytes RandomBytes(size_t nCount, uint32_t nSeed) {
    std::mt19937 random(nSeed);
    Bytes bytes(nCount);
    for (uint8_t& byte : bytes) {
        byte = static_cast<uint8_t>(random());
    }
    return bytes;
}

Bytes ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteWholeFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::filesystem::path MakeScratchDir(std::string strName) {
    static int s_nSerial = 0;
    for (char& c : strName) {
        if (c == '/') {
            c = '_';
        }
    }
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) /
                                      ("tkx-" + std::to_string(getpid()) + "-" + strName + "-" +
                                       std::to_string(++s_nSerial));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

std::shared_ptr<CTransferCancelSink> LastCancelSink(const CHeadlessFrontEnd& frontEnd) {
    std::shared_ptr<CTransferCancelSink> pSink;
    for (const FrontEndNotification& notification : frontEnd.Notifications()) {
        if (notification.kind == NotificationKind::TransferOpen) {
            pSink = notification.pCancelSink;
        }
    }
    return pSink;
}

std::vector<std::string> TransferTexts(const CHeadlessFrontEnd& frontEnd, TransferField field) {
    std::vector<std::string> texts;
    for (const FrontEndNotification& notification : frontEnd.Notifications()) {
        if (notification.kind == NotificationKind::TransferText && notification.field == field) {
            texts.push_back(notification.strText);
        }
    }
    return texts;
}

void SerialPeerTest::SetUp() {
    if (!LrzszAvailable()) {
        GTEST_SKIP() << "lrzsz is not installed";
    }
    const ::testing::TestInfo* pInfo = ::testing::UnitTest::GetInstance()->current_test_info();
    m_dir = MakeScratchDir(pInfo->name());
    m_peerDir = m_dir / "peer";
    std::filesystem::create_directories(m_peerDir);
    SetTraceLocation(m_dir.string(), "test");
    SetSenderTraits(kDbToolSenderTraits);

    ASSERT_TRUE(m_link.Open());
    WriteProfileInt(kProfConnectionType, CONN_SERIAL);
    WriteProfileInt(kProfSystemType, SYS_TKX900);
    WriteProfileInt(kProfBaudRate, 6);
    m_profile.Profile().WriteProfileString(kSectionCom, "COM1", m_link.OurDevicePath());
    g_nBaudIndex.store(6);
    g_strVersion.Set("Unknown");
    g_bQueueMode.store(false);
    ASSERT_TRUE(m_port.Open("1", 6));
}

void SerialPeerTest::TearDown() {
    m_peer.Kill();
    m_port.Close();
    g_bQueueMode.store(false);
    // A failed test leaves its directory (trace file, peer's stderr) behind for a look, and so does
    // every test when TKX_KEEP_TEST_DIRS is set.
    if (!HasFailure() && !m_dir.empty() && std::getenv("TKX_KEEP_TEST_DIRS") == nullptr) {
        std::error_code error;
        std::filesystem::remove_all(m_dir, error);
    }
}

void SerialPeerTest::StartPeer(const std::vector<std::string>& argv) {
    ASSERT_TRUE(m_peer.Start(argv, m_peerDir, m_link.PeerFd()));
    m_link.ReleasePeerFd();
}

bool SerialPeerTest::WaitForPeer(int timeoutMs, int& nStatus) {
    const bool bEnded = m_peer.WaitForExit(timeoutMs, nStatus);
    EXPECT_TRUE(bEnded) << "the peer did not end in time; its stderr:\n" << m_peer.Stderr();
    return bEnded;
}

void SerialPeerTest::SetBlock(uint32_t dwOffset, uint32_t dwSize) {
    g_dwDBFileOffset.store(dwOffset);
    m_dwDBSize.store(dwSize);
    g_dwTotalBytes.store(dwSize);
}

namespace {

// The serial link with a shorter byte time-out.
class CShortTimeoutLink final : public CTransferLink {
public:
    CShortTimeoutLink(CTransferLink& link, int nBytePolls) : m_link(link), m_nBytePolls(nBytePolls) {}

    int Write(const uint8_t* pBytes, int nCount) override { return m_link.Write(pBytes, nCount); }
    int Read(uint8_t* pBuffer, int nCount) override { return m_link.Read(pBuffer, nCount); }
    int PendingInput() override { return m_link.PendingInput(); }
    void WaitForInput(Milliseconds timeout) override { m_link.WaitForInput(timeout); }
    int DropInput() override { return m_link.DropInput(); }
    void DropOutput() override { m_link.DropOutput(); }
    bool IsLost() override { return m_link.IsLost(); }
    int ByteReadPolls() const override { return m_nBytePolls; }

private:
    CTransferLink& m_link;
    const int m_nBytePolls;
};

}  // namespace

int SerialPeerTest::RunTransfer(TransferDirection direction, const std::filesystem::path& dbFile,
                                ZmodemResult& result, int timeoutMs, int nBytePolls) {
    g_bQueueMode.store(true);
    CSerialWatchThread watch;
    watch.Start(m_port);

    std::mutex mutex;
    std::condition_variable cv;
    bool bDone = false;
    bool bWatchdogFired = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return bDone; })) {
            bWatchdogFired = true;
            if (const auto pSink = LastCancelSink(m_frontEnd)) {
                pSink->OnTransferCancel();
            }
        }
    });

    const TransferLinkHandle hLink{&m_port};
    int nResult;
    if (nBytePolls > 0) {
        const std::unique_ptr<CTransferLink> pSerial = MakeTransferLink(LINK_SERIAL, hLink);
        CShortTimeoutLink link(*pSerial, nBytePolls);
        nResult = RunZmodemOnLink(&link, dbFile.string(), LINK_SERIAL, direction, result);
    } else if (direction == TransferDirection::Send) {
        nResult = RunZmodemSend(hLink, dbFile.string(), LINK_SERIAL, result);
    } else {
        nResult = RunZmodemReceive(hLink, dbFile.string(), LINK_SERIAL, result);
    }
    {
        std::lock_guard<std::mutex> guard(mutex);
        bDone = true;
    }
    cv.notify_all();
    watchdog.join();
    EXPECT_FALSE(bWatchdogFired) << "the transfer did not end within " << timeoutMs << " ms";

    g_bQueueMode.store(false);
    EXPECT_TRUE(watch.WaitForEnd(std::chrono::milliseconds(2000)));
    return nResult;
}
