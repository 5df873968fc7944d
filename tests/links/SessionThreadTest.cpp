// The session thread, run as the progress dialog runs it: it reads the job's link from the profile,
// resets the session buffers and the receive queue, waits for the start, runs the link's session,
// stores its result and reports the session's end.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>

#include "dbtool/session/DbSessionThread.h"
#include "links/JobState.h"
#include "links/Numbering.h"
#include "links/StatusLog.h"
#include "platform/ProfileKeys.h"
#include "tests/support/HeadlessFrontEnd.h"
#include "tests/support/HeadlessJobRunner.h"
#include "tests/support/MemoryProfile.h"
#include "tests/support/PollUntil.h"
#include "tests/support/ScopedGlobals.h"
#include "tests/support/SimCapiDriver.h"
#include "tests/support/TempDir.h"

namespace {

constexpr int kJobLimitMs = 20000;

bool HasLineContaining(const std::vector<std::string>& lines, const std::string& strPart) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(strPart) != std::string::npos; });
}

class SessionThreadTest : public ::testing::Test {
protected:
    SessionThreadTest() : m_trace(m_dir.Path().string(), "01030805") {}

    // Leaves something in every buffer, as a finished job (or the ISDN session's smaller queue) may.
    static void DirtyTheBuffers() {
        const uint8_t abBytes[5] = {1, 2, 3, 4, 5};
        g_abSendBuffer.Append(abBytes, 5);
        g_abRecvBuffer.Append(abBytes, 5);
        g_ReceiveQueue.Reset(16384);
        g_ReceiveQueue.Write(abBytes, 5);
    }

    CTempDir m_dir;
    CScopedTraceLocation m_trace;
    CScopedMemoryProfile m_profile;
    CHeadlessFrontEnd m_frontEnd;
    CHeadlessJobRunner m_runner{m_frontEnd};
};

}  // namespace

TEST_F(SessionThreadTest, UnknownConnectionTypeRunsNoSessionButStillReportsTheEnd) {
    for (int nConnectionType : {5, 9, -1}) {
        ASSERT_TRUE(WriteProfileInt(kProfConnectionType, nConnectionType));
        const size_t nLinesBefore = m_frontEnd.MonitorLines().size();

        const JobResult result = m_runner.Run(kJobLimitMs);

        ASSERT_TRUE(result.bFinished) << nConnectionType;
        EXPECT_EQ(result.nResultCode, -1) << nConnectionType;
        EXPECT_EQ(m_frontEnd.MonitorLines().size(), nLinesBefore) << "no session logged anything";
    }
}

TEST_F(SessionThreadTest, MissingConnectionTypeIsIsdnAndMissingUpDownSelectIsAnUpload) {
    // A machine without CAPI: the ISDN session ends at once with its result code.
    CSimCapiController controller;
    CSimCapiDriver noCapi(controller, false);
    SetCapiDriver(&noCapi);
    g_nUpDownSelect = 7;
    const JobResult result = m_runner.Run(kJobLimitMs);
    SetCapiDriver(nullptr);
    ASSERT_TRUE(result.bFinished);
    EXPECT_TRUE(HasLineContaining(m_frontEnd.MonitorLines(), "Checking CAPI ..."));
    EXPECT_EQ(result.nResultCode, 4) << "CAPI is not installed";
    EXPECT_EQ(g_nUpDownSelect.load(), 0);

    ASSERT_TRUE(WriteProfileInt(kProfUpDownSelect, 1));
    SetCapiDriver(&noCapi);
    ASSERT_TRUE(m_runner.Run(kJobLimitMs).bFinished);
    SetCapiDriver(nullptr);
    EXPECT_EQ(g_nUpDownSelect.load(), 1);
}

TEST_F(SessionThreadTest, SecondJobStartsWithEmptyBuffersAndAFullSizeQueue) {
    ASSERT_TRUE(WriteProfileInt(kProfConnectionType, CONN_TCP));
    ASSERT_TRUE(m_runner.Run(kJobLimitMs).bFinished);
    DirtyTheBuffers();

    ASSERT_TRUE(m_runner.Run(kJobLimitMs).bFinished);

    EXPECT_EQ(g_abSendBuffer.Count(), 0);
    EXPECT_EQ(g_abRecvBuffer.Count(), 0);
    EXPECT_EQ(g_abSendBuffer.Size(), 20480);
    EXPECT_EQ(g_abRecvBuffer.Size(), 32768);
    EXPECT_TRUE(g_ReceiveQueue.IsEmpty());
    EXPECT_EQ(g_ReceiveQueue.GetCapacity(), 32768);
}

TEST_F(SessionThreadTest, UpgradeToolSizesItsSessionBuffers) {
    CScopedToolTraits upgrade(kUpgradeToolTraits);
    ASSERT_TRUE(WriteProfileInt(kProfConnectionType, CONN_SERIAL));
    DirtyTheBuffers();

    ASSERT_TRUE(m_runner.Run(kJobLimitMs).bFinished);

    EXPECT_EQ(g_abSendBuffer.Size(), 8192);
    EXPECT_EQ(g_abRecvBuffer.Size(), 1024);
    EXPECT_EQ(g_abSendBuffer.Count(), 0);
    EXPECT_EQ(g_abRecvBuffer.Count(), 0);
    g_abSendBuffer.Reset(kDbToolTraits.nSendBufferSize);
    g_abRecvBuffer.Reset(kDbToolTraits.nRecvBufferSize);
}

// The buffers are reset before the thread waits for the start, and no session runs before it.
TEST_F(SessionThreadTest, ThreadResetsTheBuffersThenWaitsForTheStart) {
    ASSERT_TRUE(WriteProfileInt(kProfConnectionType, CONN_USB));
    DirtyTheBuffers();
    g_evStart.ResetEvent();
    m_frontEnd.ClearSessionDone();

    std::thread session(SessionThreadProc);
    EXPECT_TRUE(PollUntil([] { return g_ReceiveQueue.GetCapacity() == 32768 && g_abSendBuffer.Count() == 0; }));
    EXPECT_FALSE(m_frontEnd.WaitForSessionDone(50)) << "the session ran before the start";
    EXPECT_TRUE(m_frontEnd.MonitorLines().empty());

    g_evStart.Set();
    EXPECT_TRUE(m_frontEnd.WaitForSessionDone(kJobLimitMs));
    session.join();
    // The USB session ran after the start (without a device or access word it fails at once).
    EXPECT_FALSE(m_frontEnd.MonitorLines().empty());
    EXPECT_EQ(g_nResultCode.load(), 1);
}
