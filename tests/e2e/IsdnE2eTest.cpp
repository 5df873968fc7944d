// Whole ISDN jobs in real time through the real libcapi20: its remote module reaches the simulated
// system served as a remote CAPI server, as named by the .capi20rc of a HOME of the test's own.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <thread>

#include "isdn/CapiDriver.h"
#include "isdn/IsdnDbSession.h"
#include "isdn/IsdnResults.h"
#include "isdn/IsdnSettings.h"
#include "links/DbFileHeader.h"
#include "links/JobState.h"
#include "links/Numbering.h"
#include "platform/FrontEnd.h"
#include "platform/ProfileKeys.h"
#include "sim/SimImage.h"
#include "sim/SimRemoteCapi.h"
#include "tests/support/HeadlessFrontEnd.h"
#include "tests/support/MemoryProfile.h"
#include "tests/support/ScopedGlobals.h"
#include "tests/support/TcpTestPeer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextFiles.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint16_t kRemoteCapiPort = kSimRemoteCapiPort;
constexpr auto kJobLimit = std::chrono::seconds(60);

class IsdnE2eTest : public testing::Test {
protected:
    IsdnE2eTest()
        : m_home("HOME", m_dir.Path().string()),
          m_trace(m_dir.Path().string(), "12161540"),
          m_server(m_strAddress, kRemoteCapiPort, SYS_TKX70, 23) {}

    void SetUp() override {
        std::string strError;
        ASSERT_TRUE(m_server.Start(strError)) << strError;
        std::ofstream(m_dir.Path() / ".capi20rc") << "REMOTE rcapi " << m_strAddress << " " << kRemoteCapiPort
                                                  << "\nTRACELEVEL 0\n";
        SetCapiDriver(nullptr);
        SetIsdnToolTraits(kDbIsdnTraits);
        SetFrontEnd(&m_frontEnd);
        WriteProfileInt(kProfConnectionType, CONN_ISDN);
        WriteProfileInt(kProfSystemType, SYS_TKX70);
        g_strDBFileName.Set(DbFile().string());
        g_strDestination.Set("4711");
        g_abAdminPassword.Set(AdminPassword{'Q', 'j', '7', 'z'});
        g_bUserAbort.store(false);
    }

    void TearDown() override {
        SetFrontEnd(nullptr);
        m_server.Stop();
        g_ReceiveQueue.Reset(kReceiveQueueSize);
    }

    // Runs the job on a thread of its own; a job that outlasts the limit is aborted and fails.
    int RunJob(int nUpDownSelect, int nResetCheck = 0) {
        WriteProfileInt(kProfUpDownSelect, nUpDownSelect);
        g_nUpDownSelect.store(nUpDownSelect);
        g_nResetCheck.store(nResetCheck);
        std::packaged_task<int()> task(ISDN_RunSession);
        std::future<int> result = task.get_future();
        std::thread session(std::move(task));
        if (result.wait_for(kJobLimit) != std::future_status::ready) {
            ADD_FAILURE() << "the ISDN job did not end within its limit";
            g_bUserAbort.store(true);
        }
        session.join();
        return result.get();
    }

    std::filesystem::path DbFile() const { return m_dir.Path() / "job.usr"; }

    Bytes FileBody() const {
        const std::string strFile = ReadText(DbFile());
        return Bytes(strFile.begin() + DB_HEADER_SIZE, strFile.end());
    }

    // The system's image over the whole range, laid out as the file's body.
    Bytes ImageAsBody() {
        std::lock_guard<std::mutex> guard(m_server.Mutex());
        return m_server.System().Image().Snapshot();
    }

    std::string m_strAddress = FreshLoopbackAddress();
    CTempDir m_dir;
    CScopedEnv m_home;
    CScopedTraceLocation m_trace;
    CScopedMemoryProfile m_profile;
    CHeadlessFrontEnd m_frontEnd;
    CSimRemoteCapiServer m_server;
};

TEST_F(IsdnE2eTest, DownloadThenUploadThroughLibcapi20) {
    ASSERT_EQ(RunJob(1), 0);
    const Bytes downloaded = FileBody();
    const Bytes image = ImageAsBody();
    ASSERT_LE(downloaded.size(), image.size());
    EXPECT_TRUE(std::equal(downloaded.begin(), downloaded.end(), image.begin()));

    const Bytes body = SimPseudoRandomBytes(downloaded.size(), 41);
    {
        std::fstream file(DbFile(), std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(DB_HEADER_SIZE);
        file.write(reinterpret_cast<const char*>(body.data()), std::streamsize(body.size()));
    }
    ASSERT_EQ(RunJob(0, 1), 0);
    const Bytes uploaded = ImageAsBody();
    EXPECT_TRUE(std::equal(body.begin(), body.end(), uploaded.begin()));
    std::lock_guard<std::mutex> guard(m_server.Mutex());
    EXPECT_EQ(m_server.System().Record().byRestartFlag, 1);
}

// A file that holds only its header cannot supply the block: nothing of it may reach the system.
TEST_F(IsdnE2eTest, AnUploadFileThatEndsBeforeItsBlockSendsNothing) {
    CDbFileHeader header(DbFile().string());
    {
        std::lock_guard<std::mutex> guard(m_server.Mutex());
        ASSERT_TRUE(header.MakeHeader(kDbProductText, m_server.System().strVersion, header.m_dwBaseAddress,
                                      header.m_dwMaxDBSize));
    }
    const Bytes imageBefore = ImageAsBody();
    EXPECT_EQ(RunJob(0), ERROR_FILE_SIZE);
    EXPECT_EQ(ImageAsBody(), imageBefore);
    std::lock_guard<std::mutex> guard(m_server.Mutex());
    EXPECT_EQ(m_server.System().Record().nDataPackets, 0);
    EXPECT_FALSE(m_server.System().Record().bServiceEnded);
}

// A system that never sends its data leaves the session polling a silent line: the user's abort
// must still reach it there, clear the call and end the job.
TEST_F(IsdnE2eTest, UserAbortEndsADownloadOnASilentLine) {
    {
        std::lock_guard<std::mutex> guard(m_server.Mutex());
        m_server.System().faults.bSilentDownload = true;
    }
    WriteProfileInt(kProfUpDownSelect, 1);
    g_nUpDownSelect.store(1);
    std::packaged_task<int()> task(ISDN_RunSession);
    std::future<int> result = task.get_future();
    std::thread session(std::move(task));
    const auto waitingForData = [this] {
        std::lock_guard<std::mutex> guard(m_server.Mutex());
        return m_server.System().Record().nDataNacksForFirst > 0;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!waitingForData() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(waitingForData()) << "the download never asked for its first packet";
    g_bUserAbort.store(true);
    if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "the abort did not end the job";
        m_server.Stop();  // the line goes: a session stuck in its wait comes free
    }
    session.join();
    EXPECT_NE(result.get(), 0);
    std::lock_guard<std::mutex> guard(m_server.Mutex());
    EXPECT_EQ(m_server.System().Record().acksReceived.size(), 0u);
}

}  // namespace
