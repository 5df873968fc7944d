// LAN jobs against the simulated system's scripted faults: a refused connect and one that is
// never answered (no negotiation, the control thread stopped at once), the control connection
// closed part-way through the data step (fast path and ZMODEM), and the fast path's data connection
// closed early (the download fails, its file loses the range's Flag1 bits) or right after the
// block's last byte (the job succeeds); noise holding an STX before every reply.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "links/DbFileHeader.h"
#include "links/Numbering.h"
#include "tests/e2e/TcpE2eFixture.h"

namespace {

constexpr uint32_t kBase = 0x01000000;
constexpr uint32_t kTkx70Size = 0x80000;
constexpr uint32_t kTkx500ZmodemSize = 0x90000;
const std::string kTkx500ZmodemVersion = "QV90P-A1.20";

class TcpFailureE2eTest : public TcpE2eTest {};

// ---- The connection ------------------------------------------------------------------------------

struct ConnectCase {
    const char* szName;
    SimFault eFault;
    std::chrono::milliseconds minimum;  // the job lasts at least this long (the connect's wait)
};

class TcpConnectFailureE2eTest : public TcpE2eTest, public ::testing::WithParamInterface<ConnectCase> {};

TEST_P(TcpConnectFailureE2eTest, NoConnectionMeansNoNegotiationAndAStoppedThread) {
    StartSystem(SystemConfig(SYS_TKX70, "", GetParam().eFault));
    const auto tStart = std::chrono::steady_clock::now();
    const JobResult result = RunJob({SYS_TKX70, 1, DBRANGE_WHOLE, 0});
    const auto elapsed = std::chrono::steady_clock::now() - tStart;

    EXPECT_FALSE(result.bTransferSuccess);
    EXPECT_GE(elapsed, GetParam().minimum);
    // Stopping the thread takes no wait of its own.
    EXPECT_LT(elapsed, GetParam().minimum + std::chrono::seconds(2));
    EXPECT_TRUE(LinesInOrder({"Creating Thread.", "Creating Thread...Success", "Connecting to system.",
                              "IP : " + m_pSim->Address()}));
    ExpectLastLines({"Connecting to system...Fail", "Erase up/downloading process.",
                     "Erase up/downloading process...Success"});
    EXPECT_FALSE(HasLine("Negotiating."));
    EXPECT_FALSE(HasLine("Disconnecting."));
    EXPECT_TRUE(m_pSim->EndedSessions().empty());
}

INSTANTIATE_TEST_SUITE_P(Faults, TcpConnectFailureE2eTest,
                         ::testing::Values(ConnectCase{"Refused", SimFault::ConnectRefused, std::chrono::milliseconds(0)},
                                           ConnectCase{"NeverAnswered", SimFault::NoAnswer, std::chrono::milliseconds(6000)}),
                         [](const ::testing::TestParamInfo<ConnectCase>& info) { return info.param.szName; });

// ---- The control connection closed during the data step ------------------------------------------

struct ControlLostCase {
    const char* szName;
    int nSystemType;
    std::string strVersion;
    uint32_t dwBlockSize;
    const char* szTransferLine;  // what the transfer says when it notices
};

class TcpControlLostE2eTest : public TcpE2eTest, public ::testing::WithParamInterface<ControlLostCase> {};

TEST_P(TcpControlLostE2eTest, ADownloadWhoseControlConnectionClosesFails) {
    const ControlLostCase& c = GetParam();
    StartSystem(SystemConfig(c.nSystemType, c.strVersion, SimFault::LineLostClose));
    const JobResult result = RunJob({c.nSystemType, 1, DBRANGE_WHOLE, 0});
    EXPECT_FALSE(result.bTransferSuccess);

    const SimSessionRecord record = EndedRecord();
    EXPECT_EQ(record.eEnd, SimSessionEnd::LineDropped);
    ASSERT_EQ(record.dataSteps.size(), 1u);
    EXPECT_FALSE(record.dataSteps[0].bCompleted);
    EXPECT_FALSE(record.serviceEnd.has_value());

    EXPECT_TRUE(HasLine("\nSocket Closed..."));
    EXPECT_TRUE(LinesInOrder({"Sending data.", "Sending data...Fail", "----------------- Success to reset Flag1 : e0",
                              "Socket was closed", "Disconnecting.", "Disconnecting...Success",
                              "Erase up/downloading process.", "Erase up/downloading process...Success"}));
    EXPECT_FALSE(HasLine("Send service end."));
    EXPECT_NE(TraceText().find(c.szTransferLine), std::string::npos);
    EXPECT_EQ(Flag1Of(FileBytes()) & kFlag1Whole, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, TcpControlLostE2eTest,
    ::testing::Values(ControlLostCase{"FastPath", SYS_TKX70, "", kTkx70Size, "Main Socket is disconnected"},
                      ControlLostCase{"Zmodem", SYS_TKX500, kTkx500ZmodemVersion, kTkx500ZmodemSize, "  Disconnected"}),
    [](const ::testing::TestParamInfo<ControlLostCase>& info) { return info.param.szName; });

// ---- The fast path's data connection -------------------------------------------------------------

TEST_F(TcpFailureE2eTest, ADataConnectionClosedEarlyFailsTheDownload) {
    StartSystem(SystemConfig(SYS_TKX70, "", SimFault::DataClosedEarly));
    const JobResult result = RunJob({SYS_TKX70, 1, DBRANGE_WHOLE, 0});
    EXPECT_FALSE(result.bTransferSuccess);

    const SimSessionRecord record = EndedRecord();
    ASSERT_EQ(record.dataSteps.size(), 1u);
    EXPECT_EQ(record.dataSteps[0].qwBytesToPc, kTkx70Size / 2);
    ASSERT_TRUE(record.serviceEnd.has_value());
    EXPECT_EQ(record.serviceEnd->bRestartFlag, 0);

    // The user is told of the closed connection once; the step fails and the service still ends.
    ASSERT_EQ(m_frontEnd.MessageBoxes().size(), 1u);
    EXPECT_EQ(m_frontEnd.MessageBoxes()[0].strText, "RVT Client Program is terminated. The TCP connection is closed!");
    EXPECT_TRUE(LinesInOrder({"-----Start TCP_FASTDataReceive()", "Socket is disconnected", "DATASocket ShutDown...",
                              "Sending data...Fail", "----------------- Success to reset Flag1 : e0",
                              "Send service end.", " WriteData[7]: 02 ff 10 02 13 00 03", "Disconnecting.",
                              "Erase up/downloading process...Success"}));
    // Half the block arrived; nothing was written past what came.
    const Bytes file = FileBytes();
    EXPECT_EQ(file.size(), DB_HEADER_SIZE + kTkx70Size / 2);
    EXPECT_EQ(Flag1Of(file) & kFlag1Whole, 0);
}

struct AfterLastCase {
    const char* szName;
    int nUpDownSelect;
};

class TcpDataClosedAfterLastE2eTest : public TcpE2eTest, public ::testing::WithParamInterface<AfterLastCase> {};

TEST_P(TcpDataClosedAfterLastE2eTest, ADataConnectionClosedRightAfterTheLastByteIsASuccess) {
    const bool bUpload = GetParam().nUpDownSelect == 0;
    StartSystem(SystemConfig(SYS_TKX70, "", SimFault::DataClosedAfterLast));
    const Bytes image = RandomImage(kTkx70Size, 33);
    if (bUpload) {
        WriteUploadFile("QV66P-A1.20", image);
    }
    const JobResult result = RunJob({SYS_TKX70, GetParam().nUpDownSelect, DBRANGE_WHOLE, 0});
    EXPECT_TRUE(result.bTransferSuccess);

    const SimSessionRecord record = EndedRecord();
    ASSERT_EQ(record.dataSteps.size(), 1u);
    EXPECT_TRUE(record.dataSteps[0].bCompleted) << record.dataSteps[0].strOutcome;
    EXPECT_EQ(record.eEnd, SimSessionEnd::ServiceEnd);
    const Bytes file = FileBytes();
    EXPECT_EQ(Flag1Of(file), kFlag1Whole);
    if (bUpload) {
        EXPECT_EQ(m_pSim->ReadImage(kBase, kTkx70Size), image);
    } else {
        EXPECT_TRUE(Bytes(file.begin() + DB_HEADER_SIZE, file.end()) == m_pSim->ReadImage(kBase, kTkx70Size));
    }
    EXPECT_TRUE(HasLine("Sending data...Success"));
    EXPECT_TRUE(m_frontEnd.MessageBoxes().empty());
}

// ---- Noise in front of the replies ---------------------------------------------------------------

TEST_F(TcpFailureE2eTest, NoiseWithAnStxBeforeEachReplyCostsNoRequestASecondAttempt) {
    StartSystem(SystemConfig(SYS_TKX70, "", SimFault::StxNoise));
    const JobResult result = RunJob({SYS_TKX70, 1, DBRANGE_WHOLE, 0});
    EXPECT_TRUE(result.bTransferSuccess);

    const SimSessionRecord record = EndedRecord();
    EXPECT_EQ(record.passwordChecks.size(), 1u);
    EXPECT_EQ(record.abServicesRequested.size(), 1u);
    EXPECT_EQ(record.nVersionRequests, 1);
    EXPECT_EQ(record.databaseInfs.size(), 1u);
    EXPECT_EQ(record.abStartRequests.size(), 1u);
    ASSERT_EQ(record.dataSteps.size(), 1u);
    EXPECT_TRUE(record.dataSteps[0].bCompleted) << record.dataSteps[0].strOutcome;
    EXPECT_EQ(record.eEnd, SimSessionEnd::ServiceEnd);
    const Bytes file = FileBytes();
    EXPECT_TRUE(Bytes(file.begin() + DB_HEADER_SIZE, file.end()) == m_pSim->ReadImage(kBase, kTkx70Size));
}

INSTANTIATE_TEST_SUITE_P(Directions, TcpDataClosedAfterLastE2eTest,
                         ::testing::Values(AfterLastCase{"Upload", 0}, AfterLastCase{"Download", 1}),
                         [](const ::testing::TestParamInfo<AfterLastCase>& info) { return info.param.szName; });

}  // namespace
