// The AT modem on a pty, in real time, with the test playing the modem on the master side: the
// check with "AT", the answers to a dial (echoed commands and other chatter ignored), the bytes
// after "CONNECT" left for the session, the loss of the call, and a hang-up that needs no escape.
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/AtModemLine.h"
#include "tests/support/PtyPair.h"

namespace {

using namespace std::chrono_literals;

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
    void OpenChecked() {
        std::thread modem([this] {
            EXPECT_EQ(ReadCommand(), "AT\r");
            Say("AT\r\r\nOK\r\n");
        });
        EXPECT_TRUE(m_line.Open(m_pty.SlavePath(), 38400));
        modem.join();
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

TEST_F(AtModemLineTest, ADeviceThatIsNoModemDoesNotOpen) {
    EXPECT_FALSE(m_line.Open("/nonexistent/modem", 38400));
    EXPECT_EQ(m_line.Descriptor(), -1);
}

}  // namespace
