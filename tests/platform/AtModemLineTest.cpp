// The AT modem on a pty, with the test playing the modem on the master side: the check with "AT",
// the answers to a dial (echoed commands and other chatter ignored), the bytes after "CONNECT"
// left for the session, the loss of the call, and a hang-up that needs no escape. A pty has no
// modem lines, so carrier and DTR, and an open the user is not allowed, are scripted through the
// line's modem control; the long waits (guard times, unanswered checks) run on a fast clock.
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <termios.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/AtModemLine.h"
#include "tests/support/FastClock.h"
#include "tests/support/PtyPair.h"

namespace {

using namespace std::chrono_literals;

// What the scripted modem lines read, and what the line did to them.
struct ScriptedLines {
    int nOpenError = 0;  // nonzero: the open fails with this errno
    CarrierState carrier = CarrierState::NoLines;
    CarrierState carrierAfterDtr = CarrierState::NoLines;
    int nDtrLowered = 0;
};

// The device's own open (the pty is real), with the modem lines as the script has them.
class CScriptedModemControl final : public CModemControl {
public:
    explicit CScriptedModemControl(std::shared_ptr<ScriptedLines> pLines) : m_pLines(std::move(pLines)) {}

    int OpenDevice(const std::string& strPath) override {
        if (m_pLines->nOpenError != 0) {
            return -m_pLines->nOpenError;
        }
        return m_device->OpenDevice(strPath);
    }
    CarrierState Carrier(int) override { return m_pLines->carrier; }
    bool LowerDtr(int) override {
        ++m_pLines->nDtrLowered;
        m_pLines->carrier = m_pLines->carrierAfterDtr;
        return true;
    }

private:
    std::shared_ptr<ScriptedLines> m_pLines;
    std::unique_ptr<CModemControl> m_device = MakeDeviceModemControl();
};

class AtModemLineTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_pty.Open()); }

    // What the PC wrote, up to and with the next CR, within a second.
    std::string ReadCommand() {
        std::string strCommand;
        const auto tDeadline = std::chrono::steady_clock::now() + 1s;
        while (std::chrono::steady_clock::now() < tDeadline) {
            char c = 0;
            pollfd pfd{m_pty.MasterFd(), POLLIN, 0};
            if (::poll(&pfd, 1, 50) > 0 && ::read(m_pty.MasterFd(), &c, 1) == 1) {
                strCommand.push_back(c);
                if (c == '\r') {
                    return strCommand;
                }
            }
        }
        return strCommand;
    }
    void Say(const std::string& strText) {
        ASSERT_EQ(::write(m_pty.MasterFd(), strText.data(), strText.size()), static_cast<ssize_t>(strText.size()));
    }
    // Opens the line while the test answers the check as a modem that echoes.
    void OpenChecked() { OpenChecked(m_line, 38400); }
    void OpenChecked(CAtModemLine& line, int nRate) {
        std::thread modem([this] {
            EXPECT_EQ(ReadCommand(), "AT\r");
            Say("AT\r\r\nOK\r\n");
        });
        EXPECT_TRUE(line.Open(m_pty.SlavePath(), nRate));
        modem.join();
    }
    // A fresh pty and a call that stands on it, on a line with the scripted modem lines.
    std::unique_ptr<CAtModemLine> ConnectedLine(const std::shared_ptr<ScriptedLines>& pLines) {
        m_pty.CloseMaster();
        EXPECT_TRUE(m_pty.Open());
        auto pLine = std::make_unique<CAtModemLine>(std::make_unique<CScriptedModemControl>(pLines));
        OpenChecked(*pLine, 38400);
        EXPECT_TRUE(pLine->Dial("5"));
        EXPECT_EQ(ReadCommand(), "ATDT5\r");
        Say("\r\nCONNECT 38400\r\n");
        EXPECT_EQ(pLine->WaitReply(std::chrono::steady_clock::now() + 2s), ModemReply::Connect);
        return pLine;
    }
    // What the PC has written and not been read yet.
    std::string Written() {
        std::string strText;
        char ab[64];
        ssize_t n = 0;
        while ((n = ::read(m_pty.MasterFd(), ab, sizeof ab)) > 0) {
            strText.append(ab, static_cast<size_t>(n));
        }
        return strText;
    }

    CPtyPair m_pty;
    CAtModemLine m_line;
};

TEST_F(AtModemLineTest, TheDialsAnswersAndNothingBeyondThem) {
    OpenChecked();
    ASSERT_TRUE(m_line.Dial("0 123,4#"));
    EXPECT_EQ(ReadCommand(), "ATDT0 123,4#\r");
    Say("ATDT0 123,4#\r\r\nRINGING\r\nERROR\r\n");
    const auto tWait = std::chrono::steady_clock::now() + 2s;
    EXPECT_EQ(m_line.WaitReply(tWait), ModemReply::Error);
    Say("\r\nCONNECT 38400\r\nPASSWORD: ");
    EXPECT_EQ(m_line.WaitReply(tWait), ModemReply::Connect);
    // What the far end sent after the answer's line is still there for the session.
    char abRest[32] = {};
    std::this_thread::sleep_for(50ms);
    const ssize_t nRest = ::read(m_line.Descriptor(), abRest, sizeof abRest);
    EXPECT_EQ(std::string(abRest, static_cast<size_t>(std::max<ssize_t>(nRest, 0))), "\nPASSWORD: ");
    EXPECT_FALSE(m_line.IsCallLost());
    m_pty.CloseMaster();
    EXPECT_TRUE(m_line.IsCallLost());
    EXPECT_TRUE(m_line.DropCall());  // a lost call needs no hang-up
    EXPECT_TRUE(m_line.Close());
    EXPECT_EQ(m_line.Descriptor(), -1);
}

TEST_F(AtModemLineTest, EachFailedAnswerEndsTheDial) {
    struct Case {
        const char* szSaid;
        ModemReply reply;
    };
    const Case cases[] = {{"\r\nBUSY\r\n", ModemReply::Busy},
                          {"\r\nNO CARRIER\r\n", ModemReply::NoCarrier},
                          {"\r\nNO ANSWER\r\n", ModemReply::NoCarrier},
                          {"\r\nNO DIALTONE\r\n", ModemReply::NoCarrier}};
    OpenChecked();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szSaid);
        ASSERT_TRUE(m_line.Dial("5"));
        EXPECT_EQ(ReadCommand(), "ATDT5\r");
        Say(c.szSaid);
        EXPECT_EQ(m_line.WaitReply(std::chrono::steady_clock::now() + 2s), c.reply);
    }
    // Nothing said: the wait ends at its deadline.
    const auto tStart = std::chrono::steady_clock::now();
    EXPECT_EQ(m_line.WaitReply(tStart + 200ms), ModemReply::None);
    EXPECT_GE(std::chrono::steady_clock::now() - tStart, 200ms);
    // Not online: the hang-up is "ATH" alone, without the escape's guard times.
    std::thread modem([this] {
        EXPECT_EQ(ReadCommand(), "ATH\r");
        Say("\r\nOK\r\n");
    });
    const auto tHangUp = std::chrono::steady_clock::now();
    EXPECT_TRUE(m_line.DropCall());
    modem.join();
    EXPECT_LT(std::chrono::steady_clock::now() - tHangUp, CAtModemLine::kEscapeGuard);
}

TEST_F(AtModemLineTest, CancelEndsAWaitFromAnotherThread) {
    OpenChecked();
    ASSERT_TRUE(m_line.Dial("5"));
    std::thread quit([this] {
        std::this_thread::sleep_for(100ms);
        m_line.Cancel();
    });
    const auto tStart = std::chrono::steady_clock::now();
    EXPECT_EQ(m_line.WaitReply(tStart + 10s), ModemReply::Cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - tStart, 2s);
    quit.join();
}

TEST_F(AtModemLineTest, ADeviceThatIsNoModemDoesNotOpenAndSaysWhy) {
    CFastClock clock;  // three unanswered checks of 2 s each
    struct stat info {};
    ASSERT_EQ(::stat(m_pty.SlavePath().c_str(), &info), 0);
    const group* pGroup = ::getgrgid(info.st_gid);
    ASSERT_NE(pGroup, nullptr);
    struct Case {
        const char* szName;
        std::string strPath;
        int nOpenError;
        std::string strWhy;
    };
    const Case cases[] = {
        {"no such device", "/nonexistent/modem", 0, "Cannot open /nonexistent/modem: No such file or directory"},
        {"the user may not open it", m_pty.SlavePath(), EACCES,
         "Cannot open " + m_pty.SlavePath() + ": Permission denied (the user must be in the group \"" +
             pGroup->gr_name + "\")"},
        {"no modem answers", m_pty.SlavePath(), 0, "No modem answers \"AT\" on " + m_pty.SlavePath()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        auto pLines = std::make_shared<ScriptedLines>();
        pLines->nOpenError = c.nOpenError;
        CAtModemLine line(std::make_unique<CScriptedModemControl>(pLines));
        EXPECT_FALSE(line.Open(c.strPath, 38400));
        EXPECT_EQ(line.Descriptor(), -1);
        EXPECT_EQ(line.FailureText(), c.strWhy);
    }
}

TEST_F(AtModemLineTest, TheLineRunsAtTheRateOfTheCall) {
    struct Case {
        int nRate;  // the database tool's and the upgrade tool's
        speed_t speed;
    };
    for (const Case& c : {Case{38400, B38400}, Case{57600, B57600}}) {
        SCOPED_TRACE(c.nRate);
        CAtModemLine line;
        OpenChecked(line, c.nRate);
        termios tio{};
        ASSERT_EQ(tcgetattr(line.Descriptor(), &tio), 0);
        EXPECT_EQ(cfgetospeed(&tio), c.speed);
        EXPECT_EQ(cfgetispeed(&tio), c.speed);
    }
}

TEST_F(AtModemLineTest, CarrierCountsOnceItHasBeenSeenDuringTheCall) {
    struct Case {
        const char* szName;
        std::vector<CarrierState> carrier;  // at each look
        std::vector<bool> lost;
    };
    const Case cases[] = {
        {"a modem that never reports carrier", {CarrierState::Low, CarrierState::Low}, {false, false}},
        {"carrier up, then down", {CarrierState::High, CarrierState::High, CarrierState::Low}, {false, false, true}},
        {"carrier down, up, down", {CarrierState::Low, CarrierState::High, CarrierState::Low}, {false, false, true}},
        {"no modem lines", {CarrierState::NoLines, CarrierState::NoLines}, {false, false}},
        {"the lines fail", {CarrierState::Failed}, {true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        auto pLines = std::make_shared<ScriptedLines>();
        auto pLine = ConnectedLine(pLines);
        for (size_t i = 0; i < c.carrier.size(); ++i) {
            pLines->carrier = c.carrier[i];
            EXPECT_EQ(pLine->IsCallLost(), c.lost[i]) << "look " << i;
        }
        if (!c.lost.back()) {
            m_pty.CloseMaster();  // the line's own hang-up counts whatever carrier says
            EXPECT_TRUE(pLine->IsCallLost());
        }
    }
    // Carrier seen in the last call says nothing about the next one.
    auto pLines = std::make_shared<ScriptedLines>();
    pLines->carrier = CarrierState::High;
    auto pLine = ConnectedLine(pLines);
    EXPECT_FALSE(pLine->IsCallLost());
    ASSERT_TRUE(pLine->Dial("6"));
    pLines->carrier = CarrierState::Low;
    EXPECT_FALSE(pLine->IsCallLost());
}

// The process clock as it was, telling the test of each pause (a sleep) before it begins.
class CPauseNotingClock final : public Clock {
public:
    explicit CPauseNotingClock(Clock& inner) : m_inner(inner) {}

    void SetOnPause(std::function<void(Milliseconds)> onPause) { m_onPause = std::move(onPause); }

    TimePoint Now() const override { return m_inner.Now(); }
    void SleepFor(Milliseconds duration) override {
        if (m_onPause) {
            m_onPause(duration);
        }
        m_inner.SleepFor(duration);
    }
    bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, TimePoint deadline,
                   const std::function<bool()>& ready) override {
        return m_inner.WaitUntil(lock, cv, deadline, ready);
    }

private:
    Clock& m_inner;
    std::function<void(Milliseconds)> m_onPause;
};

// A pause of the hang-up, with what the modem had been told before it began.
struct HangUpPause {
    long long nMs;
    std::string strWrittenBefore;
    bool operator==(const HangUpPause&) const = default;
};

void PrintTo(const HangUpPause& pause, std::ostream* pOut) {
    *pOut << pause.nMs << " ms after " << testing::PrintToString(pause.strWrittenBefore);
}

TEST_F(AtModemLineTest, TheHangUpFallsBackToTheModemsCommandsWhenCarrierStays) {
    CFastClock fastClock;  // the wait for carrier to fall, the escape's guard times, the wait for OK
    CPauseNotingClock clock(GetClock());
    CScopedClock scopedClock(clock);
    // The escape needs a second of silence on each side of "+++", or the modem takes it as data.
    const HangUpPause kCarrierWait{1000, ""};
    const HangUpPause kGuardBefore{1000, ""};
    const HangUpPause kGuardAfter{1000, "+++"};
    struct Case {
        const char* szName;
        CarrierState carrier;
        CarrierState carrierAfterDtr;
        int nDtrLowered;
        const char* szWritten;  // what the modem was told
        std::vector<HangUpPause> pauses;
    };
    const Case cases[] = {
        {"carrier falls with DTR", CarrierState::High, CarrierState::Low, 1, "", {kCarrierWait}},
        {"a modem set to ignore DTR", CarrierState::High, CarrierState::High, 1, "+++ATH\r",
         {kCarrierWait, kGuardBefore, kGuardAfter}},
        {"carrier never seen", CarrierState::Low, CarrierState::Low, 1, "+++ATH\r",
         {kCarrierWait, kGuardBefore, kGuardAfter}},
        {"no modem lines", CarrierState::NoLines, CarrierState::NoLines, 0, "+++ATH\r", {kGuardBefore, kGuardAfter}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        auto pLines = std::make_shared<ScriptedLines>();
        pLines->carrier = c.carrier;
        pLines->carrierAfterDtr = c.carrierAfterDtr;
        auto pLine = ConnectedLine(pLines);
        EXPECT_FALSE(pLine->IsCallLost());
        // At each pause, what the modem has been told by then: the bytes the case expects before it
        // are awaited (a pty passes them on a moment later), and whatever else has come is taken too.
        std::string strWritten;
        std::vector<HangUpPause> pauses;
        clock.SetOnPause([&](Milliseconds duration) {
            const size_t nExpected =
                pauses.size() < c.pauses.size() ? c.pauses[pauses.size()].strWrittenBefore.size() : 0;
            const auto tDeadline = std::chrono::steady_clock::now() + 1s;
            while (strWritten.size() < nExpected && std::chrono::steady_clock::now() < tDeadline) {
                pollfd pfd{m_pty.MasterFd(), POLLIN, 0};
                ::poll(&pfd, 1, 10);
                strWritten += Written();
            }
            strWritten += Written();
            pauses.push_back(HangUpPause{duration.count(), strWritten});
        });
        EXPECT_TRUE(pLine->DropCall());
        clock.SetOnPause(nullptr);
        strWritten += Written();
        EXPECT_EQ(pLines->nDtrLowered, c.nDtrLowered);
        EXPECT_EQ(strWritten, c.szWritten);
        EXPECT_EQ(pauses, c.pauses);
        EXPECT_TRUE(pLine->Close());
    }
}

}  // namespace
