// A whole ISDN upgrade of swxfer in real time through the real libcapi20: its remote module reaches
// the simulated system served as a remote CAPI server, named by the .capi20rc of a HOME of the
// test's own.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

#include "isdn/CapiDriver.h"
#include "isdn/IsdnResults.h"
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

double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto Seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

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
        g_IsdnSettings = m_settingsBefore;
    }

    // Runs the job on a thread of its own, while this thread does whileRunning (told whether the
    // job has ended); a job that outlasts the limit after that is aborted and fails.
    int RunUpgrade(const std::function<void(const std::function<bool()>& jobEnded)>& whileRunning = nullptr,
                   std::chrono::seconds limit = kJobLimit) {
        std::packaged_task<int()> task(ISDN_RunUpgradeSession);
        std::future<int> result = task.get_future();
        std::thread session(std::move(task));
        if (whileRunning) {
            whileRunning([&result] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        }
        if (result.wait_for(limit) != std::future_status::ready) {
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
    const IsdnSettings m_settingsBefore = g_IsdnSettings;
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
    constexpr uint32_t kVanishAtPacket = 20;
    {
        std::lock_guard<std::mutex> guard(m_server.Mutex());
        m_server.System().faults.vanishAtPacket = kVanishAtPacket;
    }
    // Every confirmation waits one period of 10 s. Time counts in whole seconds, so a period lasts
    // up to a second less than its setting: before the server goes, each confirmation still has
    // nine seconds, which no busy machine uses up. After it, the packet that went nowhere is sent
    // four times, each send waiting out its period, and the hang-up waits for the line to go.
    g_IsdnSettings.nWaitOthers = 10;
    g_IsdnSettings.nRetryOthers = 1;
    g_IsdnSettings.nWaitLineDisconnection = 1;
    g_IsdnSettings.nRetryLineDisconnection = 1;
    const IsdnSettings& s = g_IsdnSettings;
    constexpr int kSends = 4;  // the packet and its three retransmissions
    const int nPeriods = kSends * std::max(s.nRetryOthers, 1);
    const int nHangUp = s.nWaitLineDisconnection + 1 + s.nRetryLineDisconnection;
    // The job's end after the stop, with room for a busy machine; with the limit on reaching the
    // stop, a minute within CTest's time-out of 300 s.
    const auto afterStopLimit = std::chrono::seconds(nPeriods * s.nWaitOthers + nHangUp + 10);
    EXPECT_LE(kJobLimit + afterStopLimit, std::chrono::seconds(300 - 60));

    double dStopCpu = 0;
    std::chrono::steady_clock::time_point tStop;
    const int nResult = RunUpgrade(
        [&](const std::function<bool()>& jobEnded) {
            PollUntil([&] { return m_server.Stopped() || jobEnded(); }, kJobLimit);
            dStopCpu = ProcessCpuSeconds();
            tStop = std::chrono::steady_clock::now();
            EXPECT_TRUE(m_server.Stopped()) << (jobEnded() ? "the job ended before the server went"
                                                           : "the server never went");
        },
        afterStopLimit);
    const double dWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - tStop).count();
    // The packet's four sends got no confirmation.
    EXPECT_EQ(nResult, ERROR_RETRY_FAILED);
    EXPECT_GT(dWall, nPeriods * (s.nWaitOthers - 1) - 0.5) << "each send waited out its period";
    // The waits on the vanished server poll at their interval, not at full speed.
    EXPECT_LT(ProcessCpuSeconds() - dStopCpu, dWall / 4) << "over " << dWall << " s";
    EXPECT_FALSE(g_bTransferSuccess.load());
    std::lock_guard<std::mutex> guard(m_server.Mutex());
    const SimIsdnRecord& record = m_server.System().Record();
    // The packets before the cue's were taken, the cue's packet was not.
    ASSERT_EQ(record.abUpgradeImage.size(), size_t(kVanishAtPacket) * 1024);
    EXPECT_TRUE(std::equal(record.abUpgradeImage.begin(), record.abUpgradeImage.end(), m_image.begin()));
    EXPECT_FALSE(record.bFlashed);
}

}  // namespace
