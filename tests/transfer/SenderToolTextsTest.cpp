// What the two tools' senders show where the handshake misses an answer: which misses become a
// "Bad ZACK"/"Bad ZRPOS" line, when the link is asked after, the trace before a ZSINIT goes again,
// and the upgrade tool's closing count of byte-read polls. The same receiver runs under each
// tool's traits.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "links/JobState.h"
#include "links/StatusLog.h"
#include "tests/support/TextFiles.h"
#include "tests/transfer/ScriptedFixture.h"
#include "tests/transfer/ScriptedReceiver.h"
#include "transfer/SenderPacing.h"
#include "transfer/ZmodemSession.h"

namespace {

constexpr uint32_t kImageSize = 5 * 1024 + 100;
constexpr int kZnak = 6;
constexpr int kBytePolls = 40;

struct ToolCase {
    const char* szTool;
    const ZmodemSenderTraits* pTraits;
    int nTimeOutLines;        // "Bad ZACK"/"Bad ZRPOS" lines for a time-out, in each wait
    int nTxClearedTraces;     // "TxBuffer is cleared." per ZSINIT sent again
    bool bWaitCountLine;      // "WaitCount in readline() is %d" at the end
    int nLostLinkResult;      // a wrong answer to every ZSINIT on a lost link
};

void PrintTo(const ToolCase& tool, std::ostream* pOut) { *pOut << tool.szTool; }

class SenderToolTextsTest : public ScriptedTest, public ::testing::WithParamInterface<ToolCase> {
protected:
    void SetUp() override {
        ScriptedTest::SetUp();
        SetSenderTraits(*GetParam().pTraits);
        MakeDatabaseFile(0, kImageSize, kImageSize);
        g_nWaitCount.store(0);
    }
    void TearDown() override {
        SetSenderTraits(kDbToolSenderTraits);
        ScriptedTest::TearDown();
    }

    int Send(const ReceiverFaults& faults) {
        m_link.SetBytePolls(kBytePolls);
        CScriptedReceiver receiver(faults);
        receiver.Attach(m_link);
        ZmodemResult result;
        return Run(m_link, TransferDirection::Send, result);
    }

    int CountStatusStartingWith(const std::string& strPrefix) const {
        const std::vector<std::string> lines = StatusLines();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                              [&](const std::string& strLine) { return strLine.starts_with(strPrefix); }));
    }

    CScriptedLink m_link;
};

TEST_P(SenderToolTextsTest, HandshakeMissesAreShownAsTheToolDoes) {
    // Each wait first gets no answer, then a ZNAK, then what it waits for.
    ReceiverFaults faults;
    faults.zsinitMisses = {-1, kZnak};
    faults.zfileMisses = {-1, kZnak};
    EXPECT_EQ(Send(faults), 0);

    const ToolCase& tool = GetParam();
    EXPECT_TRUE(ContainsLinesInOrder(StatusLines(), {
                                                        "  Sending ZSINIT...",
                                                        "  Sending ZSINIT...",
                                                        "  Bad ZACK -- Frame Type 6 : 00 00 00 00...",
                                                        "  Sending ZSINIT...",
                                                        "  Receved ZACK...",
                                                        "  Send ZFILE...",
                                                        "  Send ZFILE...",
                                                        "  Bad ZRPOS -- Frame Type 6 : 00 00 00 00...",
                                                        "  Send ZFILE...",
                                                    }));
    EXPECT_EQ(CountStatusStartingWith("  Bad ZACK -- Frame Type -1 : "), tool.nTimeOutLines);
    EXPECT_EQ(CountStatusStartingWith("  Bad ZRPOS -- Frame Type -1 : "), tool.nTimeOutLines);
    EXPECT_EQ(CountStatus("  Sending ZSINIT..."), 3);
    EXPECT_EQ(CountTraceLines("TxBuffer is cleared."), tool.nTxClearedTraces);

    // The time-outs waited every poll the link allows.
    const std::vector<std::string> monitor = m_frontEnd.MonitorLines();
    const std::string strWaitCount = "WaitCount in readline() is " + std::to_string(kBytePolls - 1);
    EXPECT_EQ(ContainsLine(monitor, strWaitCount), tool.bWaitCountLine);
}

TEST_P(SenderToolTextsTest, TheWaitCountOnlyGrows) {
    g_nWaitCount.store(500);
    ReceiverFaults faults;
    faults.zsinitMisses = {-1};
    EXPECT_EQ(Send(faults), 0);
    EXPECT_EQ(g_nWaitCount.load(), 500);
    EXPECT_EQ(ContainsLine(m_frontEnd.MonitorLines(), "WaitCount in readline() is 500"), GetParam().bWaitCountLine);
}

TEST_P(SenderToolTextsTest, AWrongAnswerOnALostLinkEndsAsTheToolDoes) {
    // The upgrade tool asks after the link on every miss and stops at the first; the database
    // tool names the header and counts retries until they are used up.
    ReceiverFaults faults;
    faults.zsinitMisses = std::vector<int>(20, kZnak);
    m_link.SetLost(true);
    EXPECT_EQ(Send(faults), GetParam().nLostLinkResult);
    const bool bStoppedAtOnce = GetParam().nLostLinkResult == -3;
    EXPECT_EQ(ShowedStatus("  Disconnected"), bStoppedAtOnce);
    EXPECT_EQ(CountStatus("  Bad ZACK -- Frame Type 6 : 00 00 00 00..."), bStoppedAtOnce ? 0 : 11);
}

// The data loop's answers to ZCRCQ and the back-channel check, as each tool words them (its
// give-ups are rows of SenderScriptTest's give-up table).
// TKX-900 over serial at 57600 baud: 1024-byte sub-packets, the 26th (bytes 25600 to 26624) ends
// ZCRCQ; the upgrade tool pauses 1 ms after each, the database tool not at all.
struct DataLoopCase {
    const char* szName;
    ReceiverFaults faults;
    int anResult[2];  // database tool, upgrade tool
    std::vector<std::string> astrStatus[2];
    std::vector<std::string> astrTrace[2];
};

TEST_P(SenderToolTextsTest, TheDataLoopSpeaksAsTheToolDoes) {
    constexpr int kZackType = 3;
    constexpr int kZabortType = 7;
    const DataLoopCase cases[] = {
        {"ZACK to the ZCRCQ, then one more", ReceiverFaults{.afterZcrcq = {kZackType}}, {0, 0},
         {{"  ZACK received..."}, {"  (Check RX) ZACK received..."}},
         {{" ZACK Received :"}, {" (CRCQ) ZACK Received - Time : 1", " Time : 1"}}},
        {"ZRPOS to a ZCRCG", ReceiverFaults{.nRejectSubPacket = 7}, {0, 0},
         {{"  Retry at = 7168..."}, {"  (Check RX) Retry at = 7168..."}}, {{}, {}}},
        {"ZRPOS to the ZCRCQ", ReceiverFaults{.nRejectSubPacket = 25}, {0, 0},
         {{"  Retry at = 25600..."}, {"  (CRCQ) ZRPOS Retry at = 25600..."}}, {{}, {}}},
        {"ZCRCQ unanswered once", ReceiverFaults{.nIgnoreZcrcq = 0}, {0, 0},
         {{" Timeout occurred...1", "  > Timeout Retry at = 25600..."},
          {" (CRCQ) Timeout occurred...1", "  > (CRCQ) Timeout Retry at = 25600..."}},
         {{}, {"  (CRCQ) Zmodem Retry = 1"}}},
        {"ZNAK after the ZCRCQ", ReceiverFaults{.afterZcrcq = {kZnak}}, {0, 0},
         {{"  Bad ZRPOS : Got Frame #6..."}, {"  (Check RX) Bad ZRPOS : Got Frame #6..."}}, {{}, {}}},
        {"ZABORT after the ZCRCQ", ReceiverFaults{.afterZcrcq = {kZabortType}}, {-13, -4},
         {{"  ZABORT received..."}, {"  (Check RX) ZABORT received..."}}, {{}, {}}},
    };
    const int nTool = GetParam().pTraits == &kUpgradeSenderTraits ? 1 : 0;
    const int nOther = 1 - nTool;
    constexpr uint32_t kSize = 30 * 1024 + 100;
    for (const DataLoopCase& c : cases) {
        SCOPED_TRACE(c.szName);
        m_frontEnd.Clear();
        ClearTraceFile();
        MakeDatabaseFile(0, kSize, kSize);
        CScriptedLink link;
        CScriptedReceiver receiver(c.faults);
        receiver.Attach(link);
        ZmodemResult result;
        EXPECT_EQ(Run(link, TransferDirection::Send, result), c.anResult[nTool]);
        FlushTraceLines();
        const std::vector<std::string> lines = StatusLines();
        EXPECT_TRUE(ContainsLinesInOrder(lines, c.astrStatus[nTool]));
        for (const std::string& strLine : c.astrStatus[nOther]) {
            const std::vector<std::string>& own = c.astrStatus[nTool];
            if (std::find(own.begin(), own.end(), strLine) == own.end()) {
                EXPECT_FALSE(ContainsLine(lines, strLine)) << strLine;
            }
        }
        for (const std::string& strLine : c.astrTrace[nTool]) {
            EXPECT_EQ(CountTraceLines(strLine), 1) << strLine;
        }
        for (const std::string& strLine : c.astrTrace[nOther]) {
            EXPECT_EQ(CountTraceLines(strLine), 0) << strLine;
        }
        // The detail lines of the data: the database tool traces the head of every piece it reads
        // and what ClearRxBuffer dropped; the upgrade tool only the start and its last piece whole.
        const std::string strTrace = ReadText(TraceFilePath());
        EXPECT_EQ(strTrace.find("> Curr[") != std::string::npos, nTool == 0);
        EXPECT_EQ(strTrace.find("was read and removed in ClearRxBuffer") != std::string::npos, nTool == 0);
        EXPECT_EQ(CountTraceLines("SendDataSubPacket(1st packet) is called."), nTool);
        if (c.anResult[nTool] == 0) {
            std::string strLastPiece = "]Last sent 100 bytes :";
            for (size_t n = 0; n < 100; ++n) {
                static constexpr char kHex[] = "0123456789abcdef";
                const uint8_t byte = m_original[kSize - 100 + n];
                strLastPiece += std::string(n % 16 == 0 ? "\n " : " ") + kHex[byte >> 4] + kHex[byte & 0x0F];
            }
            EXPECT_EQ(strTrace.find(strLastPiece + "\n") != std::string::npos, nTool == 1);
        }
    }
}

TEST_P(SenderToolTextsTest, AnImageThatCannotBeSentEndsAsTheToolDoes) {
    // The upgrade tool ends at once, before it shows anything; the database tool first shows its
    // start and then why.
    const bool bUpgrade = GetParam().pTraits == &kUpgradeSenderTraits;
    const struct {
        const char* szName;
        bool bExists;
    } cases[] = {{"missing", false}, {"empty", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        m_frontEnd.Clear();
        std::filesystem::remove(m_dbFile);
        if (c.bExists) {
            WriteWholeFile(m_dbFile, {});
            m_dwDBSize.store(bUpgrade ? 0 : 1);
        }
        CScriptedLink link;
        ZmodemResult result;
        EXPECT_EQ(Run(link, TransferDirection::Send, result), -4);
        // The database tool tells a receiver that has started of an empty block by its cancel.
        EXPECT_EQ(link.Written().empty(), bUpgrade || !c.bExists);
        const std::vector<std::string> lines = StatusLines();
        EXPECT_EQ(ContainsLine(lines, "  Initialize ZMODEM transmission..."), !bUpgrade);
        EXPECT_EQ(ContainsLine(lines, "  Cannot open the file..."), !bUpgrade && !c.bExists);
    }
}

TEST_P(SenderToolTextsTest, TheUpgradeToolsCancelShowsTheWaitCursor) {
    ReceiverFaults faults;
    faults.bAbortZsinit = true;
    EXPECT_EQ(Send(faults), GetParam().pTraits == &kUpgradeSenderTraits ? -4 : -13);
    std::vector<uint64_t> busy;
    bool bCancelInside = false;
    for (const FrontEndNotification& notification : m_frontEnd.Notifications()) {
        if (notification.kind == NotificationKind::TransferBusy) {
            busy.push_back(notification.nCurrent);
        } else if (notification.kind == NotificationKind::TransferText && notification.strText == "  Send ZCAN...") {
            bCancelInside = busy.size() == 1;
        }
    }
    if (GetParam().pTraits == &kUpgradeSenderTraits) {
        EXPECT_EQ(busy, (std::vector<uint64_t>{1, 0}));
        EXPECT_TRUE(bCancelInside) << "the cancel's lines come while the cursor waits";
    } else {
        EXPECT_TRUE(busy.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(BothTools, SenderToolTextsTest,
                         ::testing::Values(ToolCase{"Database", &kDbToolSenderTraits, 0, 0, false, -13},
                                           ToolCase{"Upgrade", &kUpgradeSenderTraits, 1, 2, true, -3}),
                         [](const ::testing::TestParamInfo<ToolCase>& info) { return std::string(info.param.szTool); });

}  // namespace
