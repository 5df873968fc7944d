// The modem call under a driven clock, against a modem whose answers are a script: one table over
// what the modem may say after the dial command, the results of Connect, the number check, a dial
// after a failed one, the hang-up's results and ownership of the descriptor, the loss of a standing
// call, and the upgrade tool's wait by passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "links/DialNumber.h"
#include "links/JobState.h"
#include "links/Modem.h"
#include "links/StatusLog.h"
#include "platform/ModemDevices.h"
#include "platform/ProfileKeys.h"
#include "tests/support/HeadlessFrontEnd.h"
#include "tests/support/MemoryProfile.h"
#include "tests/support/PollUntil.h"
#include "tests/support/ScopedGlobals.h"
#include "tests/support/ScriptedModemLine.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextFiles.h"

namespace {

using namespace std::chrono_literals;

class ModemTest : public ::testing::Test {
protected:
    ModemTest() : m_traceLocation(m_dir.Path().string(), "0101") {
        SetFrontEnd(&m_frontEnd);
        m_profile.Profile().WriteProfileString(kSectionModemDevices, "Modem1", "Office modem|/dev/ttyACM0");
        m_profile.Profile().WriteProfileString(kSectionModemDevices, "Modem3", "Lab modem|/dev/ttyUSB3");
        WriteProfileInt(kProfModem, 2);
        g_bCallConnected.store(false);
        g_bCallAlive.store(true);
    }
    ~ModemTest() override {
        SetFrontEnd(nullptr);
        g_bCallConnected.store(false);
        g_bCallAlive.store(true);
    }

    std::unique_ptr<CModem> MakeModem(const CModemTraits& traits = kDbToolModemTraits) {
        return std::make_unique<CModem>(traits, ScriptedModemFactory(m_pModem));
    }
    // When the dial ended: its last wait for the modem (a standing call's watch moves the clock on).
    long long ElapsedMs() const {
        std::lock_guard<std::mutex> lock(m_pModem->mutex);
        const Clock::TimePoint tEnd = m_pModem->nWaits > 0 ? m_pModem->tLastAnswer : ClockNow();
        return std::chrono::duration_cast<Milliseconds>(tEnd - m_tStart).count();
    }
    std::vector<std::string> Lines() const { return m_frontEnd.MonitorLines(); }
    // Each number is refused with the status line, before any modem is opened.
    void ExpectEachRefused(const std::vector<std::string>& numbers) {
        for (const std::string& strNumber : numbers) {
            SCOPED_TRACE(testing::PrintToString(strNumber));
            m_frontEnd.Clear();
            auto pModem = MakeModem();
            EXPECT_FALSE(pModem->Dial(strNumber));
            EXPECT_EQ(Lines(), std::vector<std::string>{kDialNumberRefusedText});
        }
        EXPECT_EQ(m_pModem->nLinesMade, 0);
        EXPECT_TRUE(m_pModem->dialled.empty());
    }
    long Dots() const {
        const auto lines = Lines();
        return std::count(lines.begin(), lines.end(), ".");
    }
    std::vector<std::string> LinesWithoutDots() const {
        std::vector<std::string> lines = Lines();
        lines.erase(std::remove(lines.begin(), lines.end(), "."), lines.end());
        return lines;
    }

    CScopedMemoryProfile m_profile;
    ManualClock m_clock;
    CScopedClock m_scopedClock{m_clock};
    CTempDir m_dir;
    CScopedTraceLocation m_traceLocation;
    CHeadlessFrontEnd m_frontEnd;
    std::shared_ptr<ScriptedModemRecord> m_pModem = std::make_shared<ScriptedModemRecord>();
    Clock::TimePoint m_tStart = ClockNow();
};

struct DialCase {
    const char* szName;
    bool bOpens;
    std::vector<ScriptedModemReply> replies;
    int nConnect;             // Connect's result
    long long nElapsedMs;     // when the dial ended
    long nDots;
    std::vector<std::string> lines;  // the status lines but the dots
    bool bConnected;
    bool bAlive;
};

TEST_F(ModemTest, WhatTheModemSaysDecidesTheDial) {
    const std::string kDialing = "The call state : dialing";
    const DialCase cases[] = {
        {"the modem does not answer AT", false, {}, -2, 0, 0, {}, false, true},
        {"connect", true, {{2500ms, ModemReply::Connect}}, 0, 2500, 2, {kDialing, "The call is connected"}, true, true},
        {"busy ends the dial at once", true, {{700ms, ModemReply::Busy}}, -2, 700, 0,
         {kDialing, "The line is busy"}, false, false},
        {"no carrier", true, {{3200ms, ModemReply::NoCarrier}}, -2, 3200, 3, {kDialing, "The call is disonnected"},
         false, false},
        {"the device goes while dialling", true, {{1500ms, ModemReply::Lost}}, -2, 1500, 1,
         {kDialing, "The call is disonnected"}, false, false},
        {"error waits on for the connection", true,
         {{1500ms, ModemReply::Error}, {10000ms, ModemReply::Connect}}, 0, 10000, 9,
         {kDialing, "The call is connected"}, true, true},
        {"error, then nothing until the wait ends", true, {{1500ms, ModemReply::Error}}, -2, 60000, 59, {kDialing},
         false, false},
        {"silence: dots, then given up at 60 s", true, {}, -2, 60000, 59, {kDialing}, false, false},
    };
    for (const DialCase& c : cases) {
        SCOPED_TRACE(c.szName);
        m_frontEnd.Clear();
        m_pModem = std::make_shared<ScriptedModemRecord>();
        m_pModem->bOpens = c.bOpens;
        m_pModem->replies = c.replies;
        auto pModem = MakeModem();
        m_tStart = ClockNow();
        pModem->Dial("0 123,456#");
        EXPECT_EQ(ElapsedMs(), c.nElapsedMs);
        EXPECT_EQ(Dots(), c.nDots);
        EXPECT_EQ(LinesWithoutDots(), c.lines);
        EXPECT_EQ(g_bCallConnected.load(), c.bConnected);
        EXPECT_EQ(g_bCallAlive.load(), c.bAlive);
        EXPECT_EQ(m_pModem->strOpenedPath, "/dev/ttyUSB3");
        EXPECT_EQ(m_pModem->nOpenedRate, 38400);
        EXPECT_EQ(pModem->CommHandle(), c.nConnect == 0 ? kScriptedModemFd : -1);
        EXPECT_TRUE(pModem->HangUp());
        EXPECT_EQ(m_pModem->nCloses, c.bOpens ? 1 : 0);
        EXPECT_FALSE(g_bCallConnected.load());
    }
}

TEST_F(ModemTest, ConnectResultsBeforeAnyCall) {
    auto pModem = MakeModem();
    WriteProfileInt(kProfModem, -1);
    EXPECT_EQ(pModem->Connect(), -5);
    WriteProfileInt(kProfModem, 1);  // no "Modem2" in the list
    EXPECT_EQ(pModem->Connect(), -2);
    m_profile.Profile().WriteProfileString(kSectionModemDevices, "Modem2", "no device path");
    EXPECT_EQ(pModem->Connect(), -2);
    EXPECT_EQ(m_pModem->nLinesMade, 0);
}

TEST_F(ModemTest, AMalformedEntryLeavesTheOtherModemsAndTheTraceTellsWhy) {
    m_profile.Profile().WriteProfileString(kSectionModemDevices, "Modem2", "no device path");
    m_pModem->bOpens = false;
    m_pModem->strOpenFailure = "Cannot open /dev/ttyUSB3: Permission denied (the user must be in the group \"dialout\")";
    auto pModem = MakeModem();
    EXPECT_EQ(pModem->Connect(), -2);
    EXPECT_EQ(m_pModem->strOpenedPath, "/dev/ttyUSB3");
    FlushTraceLines();
    EXPECT_TRUE(ContainsLinesInOrder(TraceLineTexts(ReadText(TraceFilePath())),
                                     {"[ModemDevices] Modem2 is not \"<name>|<path>\": left out of the modems",
                                      m_pModem->strOpenFailure}));
    EXPECT_TRUE(pModem->HangUp());
}

TEST_F(ModemTest, OnlyDialCharactersAreDialled) {
    const std::string k83Digits(83, '5');
    for (const std::string& strNumber : {std::string("0123456789"), std::string("*#,+ABCD PTW!@"), k83Digits}) {
        EXPECT_TRUE(IsValidDialNumber(strNumber)) << strNumber;
    }
    ExpectEachRefused({std::string(""), std::string("123;ATH"), std::string("12\r"), std::string("123\nATZ"),
                       std::string("12+++ATH0"), k83Digits + "5", std::string("0x1"), std::string("12", 3)});
}

TEST_F(ModemTest, EachCharacterACommandLineGivesMeaningIsRefusedOnItsOwn) {
    // ';' returns to command mode, '=' and '&' set registers and options, 'S' and 'Z' name them,
    // the letters no dial string uses are commands, CR and LF end the command line.
    std::string strRefused = ";=&SZ\r\n";
    for (char c = 'A'; c <= 'Z'; ++c) {
        if (std::string("ABCDPTWSZ").find(c) == std::string::npos) {
            strRefused.push_back(c);
        }
    }
    for (char c = 'a'; c <= 'z'; ++c) {
        strRefused.push_back(c);
    }
    ASSERT_TRUE(IsValidDialNumber("0 123456"));
    std::vector<std::string> numbers;
    for (const char c : strRefused) {
        numbers.push_back(std::string("0 123") + c + "456");
    }
    ExpectEachRefused(numbers);
}

TEST_F(ModemTest, ADialAfterAFailedOneStartsUnconnected) {
    m_pModem->replies = {{500ms, ModemReply::Busy}};
    auto pModem = MakeModem();
    EXPECT_FALSE(pModem->Dial("100"));
    // The hang-up of the failed call cannot close its device: the flags stay down all the same.
    m_pModem->bCloseWorks = false;
    EXPECT_FALSE(pModem->HangUp());
    EXPECT_FALSE(g_bCallConnected.load());
    m_pModem->bCloseWorks = true;

    m_pModem->replies = {{4000ms, ModemReply::Connect}};
    m_tStart = ClockNow();
    EXPECT_TRUE(pModem->Dial("200"));
    EXPECT_EQ(ElapsedMs(), 4000);
    EXPECT_TRUE(g_bCallConnected.load());
    EXPECT_EQ(m_pModem->dialled, (std::vector<std::string>{"100", "200"}));
    EXPECT_TRUE(pModem->HangUp());
}

TEST_F(ModemTest, HangUpReleasesTheDescriptorOnceWhateverFails) {
    const std::string kDropFailed = "The modem did not take the hang-up";
    const std::string kCloseFailed = "Closing the modem device failed";
    struct HangUpCase {
        const char* szName;
        const CModemTraits& traits;
        bool bDropWorks;
        bool bCloseWorks;
        int nResult;
        std::vector<std::string> traceLines;
    };
    const HangUpCase cases[] = {
        {"database tool, all well", kDbToolModemTraits, true, true, 0, {}},
        {"database tool, drop fails", kDbToolModemTraits, false, true, -3, {kDropFailed}},
        {"database tool, close fails", kDbToolModemTraits, true, false, -3, {kCloseFailed}},
        {"upgrade tool, drop fails", kUpgradeToolModemTraits, false, true, -1, {kDropFailed}},
        {"upgrade tool, close fails", kUpgradeToolModemTraits, true, false, -2, {kCloseFailed}},
        {"upgrade tool, both fail", kUpgradeToolModemTraits, false, false, -1, {kDropFailed, kCloseFailed}},
    };
    for (const HangUpCase& c : cases) {
        SCOPED_TRACE(c.szName);
        m_pModem = std::make_shared<ScriptedModemRecord>();
        m_pModem->replies = {{100ms, ModemReply::Connect}};
        m_pModem->bDropWorks = c.bDropWorks;
        m_pModem->bCloseWorks = c.bCloseWorks;
        auto pModem = MakeModem(c.traits);
        ASSERT_TRUE(pModem->Dial("100"));
        const auto lossWatchers = [this] {
            std::lock_guard<std::mutex> lock(m_pModem->mutex);
            return m_pModem->nLossWatchers;
        };
        ASSERT_TRUE(PollUntil([&] { return lossWatchers() == 1; }));  // the call's watch looks
        FlushTraceLines();
        const size_t nTraceBefore = ReadText(TraceFilePath()).size();
        EXPECT_EQ(pModem->Shutdown(), c.nResult);
        FlushTraceLines();
        EXPECT_EQ(TraceLineTexts(ReadText(TraceFilePath()).substr(nTraceBefore)), c.traceLines);
        EXPECT_EQ(pModem->CommHandle(), -1);
        EXPECT_FALSE(g_bCallConnected.load());
        EXPECT_FALSE(g_bCallAlive.load());
        // The watch has stopped with the call: a loss reported now changes nothing. A watch still
        // running would report it and end; once none runs, none can.
        m_frontEnd.Clear();
        m_pModem->bCallLost.store(true);
        EXPECT_TRUE(PollUntil([&] { return lossWatchers() == 0; }));
        EXPECT_TRUE(Lines().empty());
        // The descriptor is no longer the call's: later hang-ups and the end of the object leave it.
        EXPECT_EQ(pModem->Shutdown(), 0);
        pModem.reset();
        EXPECT_EQ(m_pModem->nDrops, 1);
        EXPECT_EQ(m_pModem->nCloses, 1);
    }
}

TEST_F(ModemTest, TheLossOfAStandingCallClearsBothFlags) {
    m_pModem->replies = {{100ms, ModemReply::Connect}};
    auto pModem = MakeModem();
    ASSERT_TRUE(pModem->Dial("100"));
    m_frontEnd.Clear();
    m_pModem->bCallLost.store(true);
    EXPECT_TRUE(PollUntil([] { return !g_bCallConnected.load(); }));
    EXPECT_FALSE(g_bCallAlive.load());
    EXPECT_EQ(Lines(), std::vector<std::string>{"The call is disonnected"});
    EXPECT_TRUE(pModem->HangUp());
}

TEST_F(ModemTest, TheUpgradeToolCountsPassesAndLogsFewerLines) {
    auto pModem = MakeModem(kUpgradeToolModemTraits);
    EXPECT_FALSE(pModem->Dial("100"));
    // 302 pauses of 100 ms: the give-up comes at the pass after the 301st.
    EXPECT_EQ(std::chrono::duration_cast<Milliseconds>(ClockNow() - m_tStart).count(), 30200);
    EXPECT_EQ(Dots(), 30);
    EXPECT_TRUE(LinesWithoutDots().empty());
    EXPECT_FALSE(g_bCallAlive.load());
    EXPECT_EQ(m_pModem->nOpenedRate, 57600);
    EXPECT_TRUE(pModem->HangUp());

    m_frontEnd.Clear();
    m_pModem->replies = {{250ms, ModemReply::Busy}};
    m_tStart = ClockNow();
    EXPECT_FALSE(pModem->Dial("100"));
    EXPECT_EQ(ElapsedMs(), 300);
    EXPECT_EQ(Lines(), std::vector<std::string>{"The line is busy"});
}

}  // namespace
