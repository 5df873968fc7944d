// A whole ISDN upgrade of swxfer in real time through the real libcapi20: its remote module reaches
// the simulated system served as a remote CAPI server, named by the .capi20rc of a HOME of the
// test's own.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

#include "isdn/CapiDriver.h"
#include "isdn/IsdnSettings.h"
#include "links/JobState.h"
#include "links/Numbering.h"
#include "platform/BrokenPipe.h"
#include "platform/FrontEnd.h"
#include "platform/ProfileKeys.h"
#include "platform/ToolTraits.h"
#include "sim/SimImage.h"
#include "sim/SimRemoteCapi.h"
#include "tests/support/HeadlessFrontEnd.h"
#include "tests/support/MemoryProfile.h"
#include "tests/support/PollUntil.h"
#include "tests/support/ScopedGlobals.h"
#include "tests/support/TcpTestPeer.h"
#include "tests/support/TempDir.h"
#include "upgrade/session/UpgradeSession.h"

namespace {

constexpr auto kJobLimit = std::chrono::seconds(60);

class IsdnUpgradeE2eTest : public testing::Test {
protected:
    IsdnUpgradeE2eTest()
        : m_home("HOME", m_dir.Path().string()),
          m_trace(m_dir.Path().string(), "12161750"),
          m_server(m_strAddress, kSimRemoteCapiPort, SYS_TKX70, 29) {}

    void SetUp() override {
        std::string strError;
        ASSERT_TRUE(m_server.Start(strError)) << strError;
        std::ofstream(m_dir.Path() / ".capi20rc") << "REMOTE rcapi " << m_strAddress << " " << kSimRemoteCapiPort
                                                  << "\nTRACELEVEL 0\n";
        SetCapiDriver(nullptr);
        SetIsdnToolTraits(kUpgradeIsdnTraits);
        SetFrontEnd(&m_frontEnd);
        WriteProfileInt(kProfConnectionType, CONN_ISDN);
        WriteProfileInt(kProfSystemType, 3);  // TKX-70 in the upgrade tool's numbering
        m_image = SimPseudoRandomBytes(200 * 1024 + 77, 8);
        std::copy_n("QWRTZMLK", 8, m_image.begin());
        std::ofstream(m_dir.Path() / "KQ66.BIN", std::ios::binary)
            .write(reinterpret_cast<const char*>(m_image.data()), std::streamsize(m_image.size()));
        g_strDBFileName.Set((m_dir.Path() / "KQ66.BIN").string());
        g_strDestination.Set("4711");
        g_abAdminPassword.Set(AdminPassword{'Q', 'j', '7', 'z'});
        g_bUserAbort.store(false);
        g_bTransferSuccess.store(false);
    }

    void TearDown() override {
        SetFrontEnd(nullptr);
        m_server.Stop();
        SetIsdnToolTraits(kDbIsdnTraits);
    }

    // Runs the job on a thread of its own, while this thread does whileRunning; a job that outlasts
    // the limit after that is aborted and fails.
    int RunUpgrade(const std::function<void()>& whileRunning = nullptr) {
        std::packaged_task<int()> task(ISDN_RunUpgradeSession);
        std::future<int> result = task.get_future();
        std::thread session(std::move(task));
        if (whileRunning) {
            whileRunning();
        }
        if (result.wait_for(kJobLimit) != std::future_status::ready) {
            ADD_FAILURE() << "the ISDN upgrade did not end within its limit";
            g_bUserAbort.store(true);
        }
        session.join();
        return result.get();
    }

    std::string m_strAddress = FreshLoopbackAddress();
    CTempDir m_dir;
    CScopedEnv m_home;
    CScopedTraceLocation m_trace;
    CScopedMemoryProfile m_profile;
    CScopedToolTraits m_tool{kUpgradeToolTraits};
    CHeadlessFrontEnd m_frontEnd;
    CSimRemoteCapiServer m_server;
    std::vector<uint8_t> m_image;
};

// The system refuses the first image's checksum: the image goes twice, and the second one is
// flashed.
TEST_F(IsdnUpgradeE2eTest, UpgradeWithOneRefusedChecksumThroughLibcapi20) {
    {
        std::lock_guard<std::mutex> guard(m_server.Mutex());
        ApplySimFault(m_server.System(), SimFault::NackOnce, SYS_TKX70);
    }
    ASSERT_EQ(RunUpgrade(), 0);
    EXPECT_TRUE(g_bTransferSuccess.load());
    std::lock_guard<std::mutex> guard(m_server.Mutex());
    const SimIsdnRecord& record = m_server.System().Record();
    EXPECT_EQ(record.abUpgradeImage, m_image);
    EXPECT_EQ(record.nImageTransfers, 2);
    EXPECT_EQ(record.restartData, std::vector<uint8_t>{0x10});
    EXPECT_TRUE(record.bFlashed);
}

// The CAPI server goes away part-way through the image: the job ends with a failure of its own,
// and the process, which ignores broken pipes as both programs do from their start, lives on.
TEST_F(IsdnUpgradeE2eTest, AServerThatVanishesMidJobFailsTheJob) {
    IgnoreBrokenPipes();
    // The sends that go nowhere then wait out the shortest waits the settings allow.
    for (int* pWait : {&g_IsdnSettings.nWaitOthers, &g_IsdnSettings.nWaitDataTransfer,
                       &g_IsdnSettings.nWaitLineDisconnection}) {
        *pWait = 1;
    }
    for (int* pRetries : {&g_IsdnSettings.nRetryOthers, &g_IsdnSettings.nRetryDataTransfer,
                          &g_IsdnSettings.nRetryLineDisconnection}) {
        *pRetries = 1;
    }
    const auto imageUnderWay = [this] {
        std::lock_guard<std::mutex> guard(m_server.Mutex());
        return m_server.System().Record().nDataPackets > 20;
    };
    EXPECT_NE(RunUpgrade([&] {
                  EXPECT_TRUE(PollUntil(imageUnderWay, std::chrono::seconds(20))) << "the image never got under way";
                  m_server.Stop();
              }),
              0);
    EXPECT_FALSE(g_bTransferSuccess.load());
    std::lock_guard<std::mutex> guard(m_server.Mutex());
    EXPECT_FALSE(m_server.System().Record().bFlashed);
}

}  // namespace
