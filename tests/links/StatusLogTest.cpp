// Status lines and the trace file: the 20-slot ring, the copy of each line for the front end, the
// trace file's name and line form, and lines of several threads that stay whole.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "links/JobState.h"
#include "links/StatusLog.h"
#include "tests/support/HeadlessFrontEnd.h"
#include "tests/support/ScopedGlobals.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> ReadLines(const fs::path& path) {
    std::ifstream stream(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The text of a trace line after its "[hh:mm:ss.mmm]" stamp.
std::string TraceText(const std::string& strLine) { return strLine.size() > 14 ? strLine.substr(14) : std::string(); }

const std::regex kDbTraceLine(R"(\[\d\d:\d\d:\d\d\.\d\d\d\].*)");

// Each test writes its trace into a directory of its own and starts the ring afresh.
class StatusLogTest : public ::testing::Test {
protected:
    StatusLogTest() : m_trace(m_dir.Path().string(), "01030805") { ResetMonitorIndex(); }

    fs::path TraceFile() const { return m_dir.Path() / "DEdIzod_trace_01030805.txt"; }

    CTempDir m_dir;
    CScopedTraceLocation m_trace;
};

}  // namespace

TEST_F(StatusLogTest, RingSlotsRunFromOneAndTheTwentyFirstLineOverwritesSlotOne) {
    for (int i = 1; i <= 21; ++i) {
        MonitorPrintf("line %d", i);
        EXPECT_EQ(GetMonitorIndex(), i % 20) << "line " << i;
    }
    EXPECT_EQ(GetMonitorRingLine(1), "line 21");
    EXPECT_EQ(GetMonitorRingLine(0), "line 20");
    EXPECT_EQ(GetMonitorRingLine(19), "line 19");
    EXPECT_EQ(GetMonitorRingLine(2), "line 2");
    EXPECT_EQ(GetMonitorRingLine(20), "");
    EXPECT_EQ(GetMonitorRingLine(-1), "");
}

TEST_F(StatusLogTest, LongLineIsCutInItsSlotButWholeInTheTraceAndForTheFrontEnd) {
    CHeadlessFrontEnd frontEnd;
    std::string strLong;
    for (int i = 0; i < 300; ++i) {
        strLong += static_cast<char>('a' + i % 26);
    }
    MonitorPrint(strLong);

    EXPECT_EQ(GetMonitorRingLine(1), strLong.substr(0, 255));
    const std::vector<std::string> lines = ReadLines(TraceFile());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(TraceText(lines[0]), strLong);
    EXPECT_EQ(frontEnd.MonitorLines(), std::vector<std::string>{strLong});
}

TEST_F(StatusLogTest, StatusLineGoesToRingFrontEndAndTraceAndDetailLineToTheTraceAlone) {
    CHeadlessFrontEnd frontEnd;
    MonitorPrint("Connecting to Serial port.");
    WriteTraceLinef("ReadData[%d]: %02x", 1, 0x02);
    MonitorPrint(".");

    EXPECT_EQ(frontEnd.MonitorLines(), (std::vector<std::string>{"Connecting to Serial port.", "."}))
        << "the front end gets each status line's text";
    EXPECT_EQ(GetMonitorIndex(), 2);
    const std::vector<std::string> lines = ReadLines(TraceFile());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(TraceText(lines[0]), "Connecting to Serial port.");
    EXPECT_EQ(TraceText(lines[1]), "ReadData[1]: 02");
    EXPECT_EQ(TraceText(lines[2]), ".");
    for (const std::string& line : lines) {
        EXPECT_TRUE(std::regex_match(line, kDbTraceLine)) << line;
    }
}

TEST_F(StatusLogTest, LineBeforeAnyFrontEndStillReachesRingAndTrace) {
    MonitorPrint("early line");
    EXPECT_EQ(GetMonitorRingLine(1), "early line");
    EXPECT_EQ(ReadLines(TraceFile()).size(), 1u);
}

TEST_F(StatusLogTest, UnwritableStartupDirectoryLosesOnlyTheTrace) {
    CHeadlessFrontEnd frontEnd;
    const fs::path missing = m_dir.Path() / "no such dir";
    CScopedTraceLocation unwritable(missing.string(), "01030805");

    MonitorPrint("still logged");
    WriteTraceLine("detail");

    EXPECT_EQ(GetMonitorRingLine(1), "still logged");
    EXPECT_EQ(frontEnd.MonitorLines(), std::vector<std::string>{"still logged"});
    EXPECT_FALSE(fs::exists(missing));
}

TEST_F(StatusLogTest, LinesOfOneRunAppendToTheSameFile) {
    WriteTraceLine("first run");
    {
        // A second run within the same minute names the same file.
        CScopedTraceLocation again(m_dir.Path().string(), "01030805");
        WriteTraceLine("second run");
    }
    const std::vector<std::string> lines = ReadLines(TraceFile());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(TraceText(lines[1]), "second run");
}

TEST_F(StatusLogTest, FourThreadsLoggingAtOnceKeepEveryLineWhole) {
    CHeadlessFrontEnd frontEnd;
    constexpr int kThreads = 4;
    constexpr int kLines = 250;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            const std::string strPadding(100 + 40 * t, static_cast<char>('A' + t));
            for (int i = 0; i < kLines; ++i) {
                if (i % 2 == 0) {
                    MonitorPrintf("T%d L%d %s", t, i, strPadding.c_str());
                } else {
                    WriteTraceLinef("T%d L%d %s", t, i, strPadding.c_str());
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }

    const std::vector<std::string> lines = ReadLines(TraceFile());
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
    const std::regex form(R"(\[\d\d:\d\d:\d\d\.\d\d\d\]T(\d) L(\d+) ([A-D]+))");
    std::map<int, int> nextLine;
    std::vector<std::string> monitorLinesInTrace;
    for (const std::string& line : lines) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, form)) << "broken line: " << line;
        const int nThread = std::stoi(match[1]);
        const int nLine = std::stoi(match[2]);
        EXPECT_EQ(match[3].str(), std::string(100 + 40 * nThread, static_cast<char>('A' + nThread)));
        EXPECT_EQ(nLine, nextLine[nThread]) << "thread " << nThread << "'s lines out of order";
        nextLine[nThread] = nLine + 1;
        if (nLine % 2 == 0) {
            monitorLinesInTrace.push_back(TraceText(line));
        }
    }
    // The front end saw the status lines in the order the trace has them.
    EXPECT_EQ(frontEnd.MonitorLines(), monitorLinesInTrace);
    EXPECT_EQ(GetMonitorIndex(), (kThreads * kLines / 2) % 20);
}

struct TraceNameCase {
    const char* szName;
    const ToolTraits* pTraits;
    const char* szFileName;
    int nMillis;
    const char* szLine;
};

void PrintTo(const TraceNameCase& item, std::ostream* os) { *os << item.szName; }

class TraceNameTest : public ::testing::TestWithParam<TraceNameCase> {};

TEST_P(TraceNameTest, FileNameAndLineFormFollowTheTool) {
    const TraceNameCase& item = GetParam();
    CScopedToolTraits traits(*item.pTraits);
    CTempDir dir;
    CScopedTraceLocation location(dir.Path().string(), "01030805");

    EXPECT_EQ(TraceFilePath(), dir.Path() / item.szFileName);
    EXPECT_EQ(FormatTraceLine(8, 5, 9, item.nMillis, "text"), item.szLine);

    WriteTraceLine("written");
    const std::vector<std::string> lines = ReadLines(dir.Path() / item.szFileName);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(TraceText(lines[0]), "written");
    // "[hh:mm:ss." then the milliseconds in three places: zero-padded, or left-aligned in blanks.
    const std::regex millis(item.pTraits->bTraceMillisZeroPadded ? R"(\[\d\d:\d\d:\d\d\.\d{3}\]written)"
                                                                 : R"(\[\d\d:\d\d:\d\d\.(\d{3}|\d{2} |\d  )\]written)");
    EXPECT_TRUE(std::regex_match(lines[0], millis)) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(
    Tools, TraceNameTest,
    ::testing::Values(TraceNameCase{"DbFiveMs", &kDbToolTraits, "DEdIzod_trace_01030805.txt", 5, "[08:05:09.005]text\n"},
                      TraceNameCase{"DbFull", &kDbToolTraits, "DEdIzod_trace_01030805.txt", 999, "[08:05:09.999]text\n"},
                      TraceNameCase{"UpgradeFiveMs", &kUpgradeToolTraits, "ZIvezevo_trace_01030805.txt", 5,
                                    "[08:05:09.5  ]text\n"},
                      TraceNameCase{"UpgradeFortyFive", &kUpgradeToolTraits, "ZIvezevo_trace_01030805.txt", 45,
                                    "[08:05:09.45 ]text\n"},
                      TraceNameCase{"UpgradeFull", &kUpgradeToolTraits, "ZIvezevo_trace_01030805.txt", 123,
                                    "[08:05:09.123]text\n"}),
    [](const auto& info) { return std::string(info.param.szName); });

TEST(TraceLocationTest, UnknownStartupDirectoryPutsTheTraceInTheCurrentDirectoryNotTheRoot) {
    CTempDir dir;
    const fs::path previousDir = fs::current_path();
    fs::current_path(dir.Path());
    {
        CScopedTraceLocation unknown("", "12312359");
        EXPECT_EQ(TraceFilePath(), fs::path("DEdIzod_trace_12312359.txt"));
        WriteTraceLine("here");
    }
    fs::current_path(previousDir);
    EXPECT_TRUE(fs::exists(dir.Path() / "DEdIzod_trace_12312359.txt"));
    EXPECT_FALSE(fs::exists("/DEdIzod_trace_12312359.txt"));
}

TEST(TraceLocationTest, StampIsMonthDayHourMinuteInTwoDigitsEach) {
    EXPECT_EQ(MakeTraceStamp(1, 3, 8, 5), "01030805");
    EXPECT_EQ(MakeTraceStamp(12, 31, 23, 59), "12312359");
    EXPECT_EQ(MakeTraceStamp(10, 1, 0, 0), "10010000");
}

TEST(TraceLocationTest, StartupNotesTheCurrentDirectoryAndALocalStamp) {
    const TraceLocation previous = GetTraceLocation();
    NoteStartupDirAndStamp();
    const TraceLocation noted = GetTraceLocation();
    SetTraceLocation(previous.strWorkDir, previous.strStamp);

    EXPECT_EQ(fs::path(noted.strWorkDir), fs::current_path());
    EXPECT_TRUE(std::regex_match(noted.strStamp, std::regex(R"((0[1-9]|1[0-2])(0[1-9]|[12]\d|3[01])([01]\d|2[0-3])[0-5]\d)")))
        << noted.strStamp;
}

TEST(ProgressSettersTest, SettersFeedTheProgressValues) {
    SetStatusText("DATA_REQ");
    EXPECT_EQ(g_strStatus.Get(), "DATA_REQ");
    SetRetryCount(3);
    EXPECT_EQ(g_nRetryCount.load(), 3);

    g_dwCurrentBytes = 1000;
    g_nLastBlockSize = 1024;
    EXPECT_EQ(AddTransferredBytes(), 1024u);
    g_nLastBlockSize = 12;
    EXPECT_EQ(AddTransferredBytes(), 12u);
    EXPECT_EQ(g_dwCurrentBytes.load(), 2036u);

    g_strStatus.Set("");
    g_nRetryCount = 0;
    g_dwCurrentBytes = 0;
    g_nLastBlockSize = 0;
}

// While a transfer gathers trace lines, they still reach the file in order: when asked, when the
// gathering ends, and by themselves soon after.
TEST_F(StatusLogTest, GatheredTraceLinesReachTheFileInOrder) {
    const auto texts = [this] {
        std::vector<std::string> strTexts;
        for (const std::string& strLine : ReadLines(TraceFile())) {
            strTexts.push_back(TraceText(strLine));
        }
        return strTexts;
    };
    WriteTraceLine("before");
    {
        const CTraceBuffering buffering;
        WriteTraceLine("one");
        MonitorPrint("two");
        FlushTraceLines();
        EXPECT_EQ(texts(), (std::vector<std::string>{"before", "one", "two"}));

        // Without a word from anyone, within far less than this.
        WriteTraceLine("three");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (texts().size() < 4 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_EQ(texts().size(), 4u);

        std::thread other([] { WriteTraceLine("four"); });
        other.join();
        WriteTraceLine("five");
    }
    EXPECT_EQ(texts(), (std::vector<std::string>{"before", "one", "two", "three", "four", "five"}));
    // Every line keeps its stamp.
    for (const std::string& strLine : ReadLines(TraceFile())) {
        EXPECT_TRUE(std::regex_match(strLine, kDbTraceLine)) << strLine;
    }
}

TEST_F(StatusLogTest, ARemovedTraceFileIsMadeAgain) {
    WriteTraceLine("first");
    ASSERT_TRUE(fs::remove(TraceFile()));
    // The removal is noticed within a second or so.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!fs::exists(TraceFile()) && std::chrono::steady_clock::now() < deadline) {
        WriteTraceLine("again");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(fs::exists(TraceFile()));
    const std::vector<std::string> lines = ReadLines(TraceFile());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(TraceText(lines.back()), "again");
}
