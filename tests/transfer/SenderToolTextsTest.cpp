// What the two tools' senders show where the handshake misses an answer: which misses become a
// "Bad ZACK"/"Bad ZRPOS" line, when the link is asked after, the trace before a ZSINIT goes again,
// and the upgrade tool's closing count of byte-read polls. The same receiver runs under each
// tool's traits.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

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

    int CountTraceLines(const std::string& strText) const {
        const std::string strTrace = ReadText(TraceFilePath());
        int nCount = 0;
        for (size_t nAt = strTrace.find("]" + strText + "\n"); nAt != std::string::npos;
             nAt = strTrace.find("]" + strText + "\n", nAt + 1)) {
            ++nCount;
        }
        return nCount;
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

INSTANTIATE_TEST_SUITE_P(BothTools, SenderToolTextsTest,
                         ::testing::Values(ToolCase{"Database", &kDbToolSenderTraits, 0, 0, false, -13},
                                           ToolCase{"Upgrade", &kUpgradeSenderTraits, 1, 2, true, -3}),
                         [](const ::testing::TestParamInfo<ToolCase>& info) { return std::string(info.param.szTool); });

}  // namespace
