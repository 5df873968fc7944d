// Whole upgrades against the simulated system: the image the system received, its checksum, the
// flash-up and the success flag; a system that refuses every image; each scripted fault, ending
// with its lines and never with success; and upgrades over a modem call.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "links/Modem.h"
#include "links/Numbering.h"
#include "platform/ModemDevices.h"
#include "platform/Profile.h"
#include "platform/ProfileKeys.h"
#include "tests/e2e/UpgradeE2eFixture.h"
#include "tests/support/FastClock.h"
#include "tests/support/PollUntil.h"
#include "ui/logic/ModemStart.h"

namespace {

using namespace std::chrono_literals;

constexpr size_t kImageSize = 96 * 1024;
// The simulated system numbers its models as the database tool does; the upgrade tool swaps 1 and 2.
constexpr int kSimTkx900 = 0;
constexpr int kSimTkx70 = 3;
constexpr int kUpgradeTkx900 = 0;
constexpr int kUpgradeTkx70 = 3;

// The control thread logs the close request it is given.
const std::vector<std::string> kLanEnd = {"Disconnecting.", "OnSocketClose", "Disconnecting...Success",
                                          "Erase upgrading process.", "Erase upgrading process...Success"};

// The system took the image whole, confirmed its sum and started to flash it.
void ExpectFlashed(const SimSessionRecord& record, const Bytes& image) {
    EXPECT_EQ(record.abUpgradeImage, image);
    ASSERT_EQ(record.checksumChecks.size(), 2u);
    EXPECT_EQ(record.checksumChecks[0].bId, 0x10);
    EXPECT_TRUE(record.checksumChecks[0].bAck);
    EXPECT_EQ(record.checksumChecks[1].bId, 0x11);
    EXPECT_EQ(record.checksumChecks[1].wSumAsked, SumOf(image));
    EXPECT_TRUE(record.checksumChecks[1].bAck);
    EXPECT_EQ(record.nFlashUpRequests, 1);
    EXPECT_TRUE(record.bFlashUpAcked);
}

// The upgrade tool's ZMODEM sender traces the start of its data and its last piece whole, but not
// the head of every piece, and keeps no count of what ClearRxBuffer dropped.
void ExpectUpgradeSenderTrace(const std::string& strTrace) {
    EXPECT_NE(strTrace.find("]SendDataSubPacket(1st packet) is called.\n"), std::string::npos);
    EXPECT_NE(strTrace.find("]Last sent "), std::string::npos);
    EXPECT_EQ(strTrace.find("> Curr["), std::string::npos);
    EXPECT_EQ(strTrace.find("was read and removed in ClearRxBuffer"), std::string::npos);
}

TEST_F(UpgradeE2eTest, AnImageGoesByZmodemOverTheSerialLineAndIsFlashed) {
    StartSystem(SerialConfig(kSimTkx70));
    const Bytes image = WriteImage(kImageSize);
    const JobResult result = RunUpgrade(CONN_SERIAL, kUpgradeTkx70);
    EXPECT_TRUE(result.bTransferSuccess);
    ExpectFlashed(EndedRecord(), image);
    EXPECT_TRUE(LinesInOrder({".Connecting to system.(COM1)", "Connecting to system...Success", ".Accessing system.",
                              "Accessing system...Success", "Negotiating...Success", "START OF ZMODEM SENDING",
                              "Sending data...Success", " : Verification success", "Requesting flash...Success"}));
    ExpectLastLines({"Disconnecting.", "Disconnecting...Success"});
    ExpectUpgradeSenderTrace(TraceText());
}

// TKX-900 with a small-database version text has no fast path: ZMODEM on the control connection.
TEST_F(UpgradeE2eTest, AnImageGoesByZmodemOverTheLanAndIsFlashed) {
    StartSystem(LanConfig(kSimTkx900));
    const Bytes image = WriteImage(kImageSize);
    const JobResult result = RunUpgrade(CONN_TCP, kUpgradeTkx900);
    EXPECT_TRUE(result.bTransferSuccess);
    ExpectFlashed(EndedRecord(), image);
    EXPECT_TRUE(LinesInOrder({"SocketThread_SendData is executed.", "START OF ZMODEM SENDING", "Sending data...Success",
                              " : Verify...success", " : Flash up...success"}));
    ExpectLastLines(kLanEnd);
    ExpectUpgradeSenderTrace(TraceText());
}

TEST_F(UpgradeE2eTest, AnImageGoesByTheFastPathOverTheLanAndIsFlashed) {
    StartSystem(LanConfig(kSimTkx70));
    const Bytes image = WriteImage(kImageSize);
    const JobResult result = RunUpgrade(CONN_TCP, kUpgradeTkx70);
    EXPECT_TRUE(result.bTransferSuccess);
    ExpectFlashed(EndedRecord(), image);
    EXPECT_TRUE(LinesInOrder({"Sending data.", "TCP_FASTDataSend : filesize : 98304 bytes",
                              "TCP_FASTDataSend : total send : 98304 bytes", "Sending data...Success",
                              "Requesting flash...Success"}));
    EXPECT_EQ(Count("START OF ZMODEM SENDING"), 1);
    ExpectLastLines(kLanEnd);
}

TEST_F(UpgradeE2eTest, ASystemThatRefusesEveryImageGetsItEightTimesAndTheJobFails) {
    StartSystem(LanConfig(kSimTkx70, SimFault::AlwaysNack));
    WriteImage(kImageSize);
    const JobResult result = RunUpgrade(CONN_TCP, kUpgradeTkx70);
    EXPECT_FALSE(result.bTransferSuccess);
    const SimSessionRecord record = EndedRecord();
    EXPECT_EQ(record.dataSteps.size(), 8u);
    EXPECT_EQ(record.nRestartRequests, 7);
    EXPECT_EQ(record.nFlashUpRequests, 0);
    EXPECT_EQ(Count("Retrying to send data."), 7);
    EXPECT_EQ(Count("Sending data...Success"), 8);
    std::vector<std::string> ending = {" : Fail to verify", "Verifying...Fail"};
    ending.insert(ending.end(), kLanEnd.begin(), kLanEnd.end());
    ExpectLastLines(ending);
}

// The control thread is stopped on every ending, also when no connection was made.
const std::vector<std::string> kLanThreadEnd = {"Erase upgrading process.", "Erase upgrading process...Success"};

struct FaultCase {
    const char* szName;
    SimFault eFault;
    uint32_t dwLostAfter = 0;
    bool bImage = true;      // the image file exists
    bool bConnected = true;  // the connection came about: the ending goes through "Disconnecting."
    std::vector<std::string> lastLines = {};  // the session's, before the LAN link's end
    std::vector<std::string> earlier = {};    // lines in this order before them (the control thread's
                                              // own lines may stand between)
    int nBootChecks = 0;
    int nRestartRequests = 0;
    int nFlashUpRequests = 0;
    // The control thread's report of a connection the system closed, and the session's line from
    // which on it may come; none: the system never closed the connection.
    std::vector<std::string> lossReport = {};
    const char* szLossFrom = nullptr;
    int nSimSystemType = kSimTkx70;
    int nUpgradeSystemType = kUpgradeTkx70;
    const char* szDataOutcome = nullptr;  // the system's account of its data step; none: not checked
};

void PrintTo(const FaultCase& c, std::ostream* pOut) { *pOut << c.szName; }

// The control thread reports a connection the system closed on its own thread, while the session
// goes on through its states: nothing orders the report's lines with the session's, but that they
// come after the request the system closed on and before the close request's "OnSocketClose" (the
// thread's next line). Checks that the report came there once, in its own order, and gives the
// lines without it: the session's lines and the close request's, in their order.
std::vector<std::string> WithoutLossReport(std::vector<std::string> lines, const FaultCase& c) {
    for (const std::string& strLine : {std::string(" "), std::string("\nSocket Closed...")}) {
        const bool bReported = std::find(c.lossReport.begin(), c.lossReport.end(), strLine) != c.lossReport.end();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), strLine), bReported ? 1 : 0) << "\"" << strLine << "\"";
    }
    if (c.lossReport.empty()) {
        return lines;
    }
    const auto from = std::find(lines.begin(), lines.end(), c.szLossFrom);
    const auto closeRequest = std::find(lines.rbegin(), lines.rend(), "OnSocketClose");
    if (from == lines.end() || closeRequest == lines.rend()) {
        ADD_FAILURE() << "no \"" << c.szLossFrom << "\" or no close request";
        return lines;
    }
    size_t nAt = static_cast<size_t>(from - lines.begin()) + 1;
    size_t nUpTo = static_cast<size_t>(closeRequest.base() - lines.begin()) - 1;
    for (const std::string& strLine : c.lossReport) {
        while (nAt < nUpTo && lines[nAt] != strLine) {
            ++nAt;
        }
        if (nAt >= nUpTo) {
            ADD_FAILURE() << "the report's \"" << strLine << "\" is missing between \"" << c.szLossFrom
                          << "\" and the close request, or out of order";
            return lines;
        }
        lines.erase(lines.begin() + static_cast<long>(nAt));
        --nUpTo;
    }
    return lines;
}

class UpgradeFaultE2eTest : public UpgradeE2eTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(UpgradeFaultE2eTest, EndsWithItsLinesAndWithoutSuccess) {
    const FaultCase& c = GetParam();
    // Most endings wait for answers that never come.
    const CFastClock clock;
    SimConfig config = LanConfig(c.nSimSystemType, c.eFault);
    config.dwLineLostAfter = c.dwLostAfter;
    StartSystem(config);
    if (c.bImage) {
        WriteImage(kImageSize);
    }
    const JobResult result = RunUpgrade(CONN_TCP, c.nUpgradeSystemType);
    EXPECT_FALSE(result.bTransferSuccess);
    std::vector<std::string> ending = c.lastLines;
    const std::vector<std::string>& linkEnd = c.bConnected ? kLanEnd : kLanThreadEnd;
    ending.insert(ending.end(), linkEnd.begin(), linkEnd.end());
    ExpectLastLinesOf(WithoutLossReport(Lines(), c), ending);
    EXPECT_TRUE(LinesInOrder(c.earlier));
    if (!c.bConnected) {
        EXPECT_EQ(Count("Negotiating."), 0);
        EXPECT_TRUE(m_pSim->EndedSessions().empty()) << "the system saw a job";
        return;
    }
    // The system saw the job end: no connection is left open.
    const SimSessionRecord record = EndedRecord();
    EXPECT_NE(record.eEnd, SimSessionEnd::Running);
    EXPECT_EQ(static_cast<int>(std::count_if(record.checksumChecks.begin(), record.checksumChecks.end(),
                                             [](const SimChecksumCheck& check) { return check.bId == 0x10; })),
              c.nBootChecks);
    EXPECT_EQ(record.nRestartRequests, c.nRestartRequests);
    EXPECT_EQ(record.nFlashUpRequests, c.nFlashUpRequests);
    if (c.szDataOutcome != nullptr) {
        ASSERT_EQ(record.dataSteps.size(), 1u);
        EXPECT_EQ(record.dataSteps[0].strOutcome, c.szDataOutcome);
        EXPECT_TRUE(record.abUpgradeImage.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, UpgradeFaultE2eTest,
    ::testing::Values(
        FaultCase{.szName = "Unreachable",
                  .eFault = SimFault::ConnectRefused,
                  .bConnected = false,
                  .lastLines = {"Connecting to system...Fail"}},
        // The image's sum comes before the connect: no connection is tried.
        FaultCase{.szName = "NoImage",
                  .eFault = SimFault::None,
                  .bImage = false,
                  .bConnected = false,
                  .lastLines = {"Connecting to system.", " File Open Error........\n ", "Connecting to system...Fail"}},
        FaultCase{.szName = "NoBootAnswer",
                  .eFault = SimFault::NoBootAnswer,
                  .lastLines = {"Negotiating...Fail"},
                  .nBootChecks = 3},
        FaultCase{.szName = "BootNack",
                  .eFault = SimFault::BootNack,
                  .lastLines = {" : Boot ROM-confirming fail", "Negotiating...Fail"},
                  .nBootChecks = 1},
        FaultCase{.szName = "NoRestartAck",
                  .eFault = SimFault::NoRestartAck,
                  .lastLines = {" : Fail to restart", "Requesting restart...Fail"},
                  .earlier = {" : Fail to verify", "Verifying...Fail", "Retrying to send data.", "Requesting restart.",
                              ".Requesting to upgrade again", ".Requesting to upgrade again",
                              ".Requesting to upgrade again"},
                  .nBootChecks = 1,
                  .nRestartRequests = 3},
        // The loss is seen inside the verification, and again before the restart would begin.
        FaultCase{.szName = "ClosedAtVerify",
                  .eFault = SimFault::ClosedAtVerify,
                  .lastLines = {"Verifying...Fail", "Retrying to send data.", "Socket was closed"},
                  .earlier = {"Verifying.", ".Requesting verification of ROM", "Socket was closed", "Verifying...Fail"},
                  .nBootChecks = 1,
                  .lossReport = {" ", "\nSocket Closed..."},
                  .szLossFrom = "Verifying."},
        FaultCase{.szName = "NoFlashUpAck",
                  .eFault = SimFault::NoFlashUpAck,
                  .lastLines = {" : Fail to flash up", "Requesting flash...Fail"},
                  .nBootChecks = 1,
                  .nFlashUpRequests = 3},
        FaultCase{.szName = "DataDroppedHalfWay",
                  .eFault = SimFault::DataClosedEarly,
                  .dwLostAfter = kImageSize / 2,
                  .lastLines = {"Error Code is -3", "Sending data...Fail"},
                  .nBootChecks = 1},
        // TKX-900 sends the image by ZMODEM on the control connection. Half-way through, the system's
        // receiver aborts: the sender gives up (-4) and the session ends without verifying.
        FaultCase{.szName = "SenderGivesUp",
                  .eFault = SimFault::PeerAborts,
                  .dwLostAfter = kImageSize / 2,
                  .lastLines = {"Error Code is -4", "Sending data...Fail"},
                  .earlier = {"Negotiating...Success", "Sending data.", "START OF ZMODEM SENDING"},
                  .nBootChecks = 1,
                  .nSimSystemType = kSimTkx900,
                  .nUpgradeSystemType = kUpgradeTkx900,
                  .szDataOutcome = "the peer aborted part-way"}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.szName); });


// The simulated system behind a simulated AT modem on a pty of its own. The call is placed as the
// progress dialog places it, with the upgrade tool's call; the upgrade runs on it and the call is
// hung up when the job has ended.
class UpgradeModemE2eTest : public UpgradeE2eTest {
protected:
    ~UpgradeModemE2eTest() override { g_hModemComm.store(-1); }

    void StartModemSystem(SimFault eFault = SimFault::None) {
        SimConfig config = SerialConfig(kSimTkx70);
        config.eLink = SimLinkKind::Modem;
        config.eModemAnswer = SimModemAnswer::Connect;
        config.eFault = eFault;
        config.dwLineLostAfter = kImageSize / 2;
        StartSystem(config);
        ASSERT_TRUE(GetProfile().WriteProfileString(kSectionModemDevices, "Modem1", "Simulated modem|" + m_pSim->Address()));
        ASSERT_TRUE(WriteProfileInt(kProfModem, 0));
    }

    JobResult RunModemUpgrade() {
        std::atomic<bool> bDone{false};
        EXPECT_EQ(m_start.Begin([] { return true; }, "5550123", [&bDone](bool) { bDone.store(true); }),
                  CModemStart::Outcome::Dialing);
        EXPECT_TRUE(PollUntil([&] { return bDone.load(); }, 40s));
        if (!m_start.Finish()) {
            ADD_FAILURE() << "the call did not come about";
            return JobResult{};
        }
        const JobResult result = RunUpgrade(CONN_MODEM, kUpgradeTkx70);
        m_start.HangUp();
        WaitForModemHangUp();
        EXPECT_EQ(g_hModemComm.load(), -1);
        return result;
    }

    CModemStart m_start{std::make_shared<CModem>(kUpgradeToolModemTraits)};
};

TEST_F(UpgradeModemE2eTest, AnImageGoesOverAModemCallAndIsFlashed) {
    StartModemSystem();
    const Bytes image = WriteImage(kImageSize);
    const JobResult result = RunModemUpgrade();
    EXPECT_TRUE(result.bTransferSuccess);
    ExpectFlashed(EndedRecord(), image);
    EXPECT_TRUE(LinesInOrder({"Connecting via MODEM", "The call is connected", "Connecting via MODEM...SUCCESS",
                              "Connecting to system...Success", "..strings were received", "Accessing system...Success",
                              "Negotiating...Success", "Sending data...Success", " : Verification success",
                              "Requesting flash...Success"}));
    // The upgrade tool's call logs no dialing line, and the system spoke first: no Enter went out.
    EXPECT_EQ(Count("The call state : dialing"), 0);
    EXPECT_EQ(Count("..ENTER was send"), 0);
    ExpectLastLines({"Disconnecting.", "Disconnecting...Success"});
}

TEST_F(UpgradeModemE2eTest, ACallDroppedDuringTheImageEndsTheUpgradeWithoutSuccess) {
    StartModemSystem(SimFault::LineLostClose);
    WriteImage(kImageSize);
    const JobResult result = RunModemUpgrade();
    EXPECT_FALSE(result.bTransferSuccess);
    const SimSessionRecord record = EndedRecord();
    EXPECT_TRUE(record.abUpgradeImage.empty());
    EXPECT_EQ(record.nFlashUpRequests, 0);
    EXPECT_TRUE(LinesInOrder({"Connecting via MODEM...SUCCESS", "Negotiating...Success", "The call is disonnected",
                              "Sending data...Fail"}));
    EXPECT_EQ(Count("Verifying."), 0);
    ExpectLastLines({"Disconnecting.", "Disconnecting...Success"});
}

}  // namespace
