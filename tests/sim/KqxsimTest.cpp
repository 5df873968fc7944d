// The kqxsim program: it takes its secrets from a file or the environment, prints its line's path,
// serves jobs until SIGTERM and tells each ended job without naming a secret.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include <gtest/gtest.h>

#include "tests/sim/SimTestClient.h"

extern char** environ;

namespace {

constexpr const char* kWord = "zxcvbn";
constexpr TestMs kWait{5000};

// The program under test, with its stdout and stderr in one pipe.
class CProgram {
public:
    ~CProgram() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }

    bool Start(const std::vector<std::string>& args, const std::vector<std::string>& extraEnvironment) {
        int afd[2];
        if (::pipe2(afd, O_CLOEXEC) != 0) {
            return false;
        }
        std::vector<std::string> argv{KQXSIM_PROGRAM};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> apArgs;
        for (std::string& strArg : argv) {
            apArgs.push_back(strArg.data());
        }
        apArgs.push_back(nullptr);
        std::vector<std::string> environment(extraEnvironment);
        for (char** pp = environ; *pp; ++pp) {
            if (std::strncmp(*pp, "KQXSIM_", 7) != 0) {
                environment.emplace_back(*pp);
            }
        }
        std::vector<char*> apEnvironment;
        for (std::string& strEntry : environment) {
            apEnvironment.push_back(strEntry.data());
        }
        apEnvironment.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, afd[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, afd[1], STDERR_FILENO);
        const int nError = ::posix_spawn(&m_pid, apArgs[0], &actions, nullptr, apArgs.data(), apEnvironment.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(afd[1]);
        m_fd = afd[0];
        if (nError != 0) {
            m_pid = -1;
        }
        return nError == 0;
    }

    // Reads until the output holds strText, or the time is up.
    bool WaitForText(const std::string& strText, TestMs timeout) {
        const auto tEnd = std::chrono::steady_clock::now() + timeout;
        while (m_strOutput.find(strText) == std::string::npos) {
            if (!ReadMore(tEnd)) {
                return false;
            }
        }
        return true;
    }

    // Reads until the program has closed its end of the pipe (it has exited), or the time is up.
    void ReadToEnd(TestMs timeout) {
        const auto tEnd = std::chrono::steady_clock::now() + timeout;
        while (ReadMore(tEnd)) {
        }
    }

    // The path after "serial ", once its line is complete.
    std::string SerialPath() { return LinePath("serial "); }
    // The path after the line's kind ("serial ", "modem "), once its line is complete.
    std::string LinePath(const std::string& strKind) {
        if (!WaitForText("\n", kWait) || m_strOutput.rfind(strKind, 0) != 0) {
            return "";
        }
        return m_strOutput.substr(strKind.size(), m_strOutput.find('\n') - strKind.size());
    }

    // Sends SIGTERM (when bTerminate) and waits for the exit status; -1 on a time-out or a signal.
    int Finish(bool bTerminate) {
        if (bTerminate) {
            ::kill(m_pid, SIGTERM);
        }
        ReadToEnd(kWait);  // collects what is left of the output, however slowly it comes
        const auto tEnd = std::chrono::steady_clock::now() + kWait;
        int nStatus = 0;
        while (::waitpid(m_pid, &nStatus, WNOHANG) != m_pid) {
            if (std::chrono::steady_clock::now() >= tEnd) {
                return -1;
            }
            std::this_thread::sleep_for(TestMs(10));
        }
        m_pid = -1;
        return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
    }

    const std::string& Output() const { return m_strOutput; }

private:
    // Adds what the program writes next to the output; false at the end of its output or at tEnd.
    bool ReadMore(std::chrono::steady_clock::time_point tEnd) {
        const auto left = std::chrono::duration_cast<TestMs>(tEnd - std::chrono::steady_clock::now());
        pollfd poller{m_fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&poller, 1, static_cast<int>(left.count())) <= 0) {
            return false;
        }
        char abBuffer[1024];
        const ssize_t nRead = ::read(m_fd, abBuffer, sizeof abBuffer);
        if (nRead <= 0) {
            return false;
        }
        m_strOutput.append(abBuffer, static_cast<size_t>(nRead));
        return true;
    }

    pid_t m_pid = -1;
    int m_fd = -1;
    std::string m_strOutput;
};

void ExpectAnswer(CTestPort& port, const Bytes& abRequest, const Bytes& abAnswer) {
    ASSERT_TRUE(port.Send(abRequest));
    const Bytes abGot = port.Read(abAnswer.size(), kWait);
    EXPECT_TRUE(abGot == abAnswer) << "answer to" << Shown(abRequest) << ":" << Shown(abGot) << ", not" << Shown(abAnswer);
}

}  // namespace

TEST(Kqxsim, ServesAJobWithTheWordFromTheEnvironment) {
    CTestWatchdog watchdog(TestMs(30000));
    CProgram program;
    ASSERT_TRUE(program.Start({"--model", "4"}, {std::string("KQXSIM_ACCESS_WORD=") + kWord}));
    const std::string strPath = program.SerialPath();
    ASSERT_FALSE(strPath.empty()) << program.Output();
    CTestPort port;
    ASSERT_TRUE(port.Open(strPath));
    ExpectAnswer(port, {0x0D}, BytesOf("PASSWORD: "));
    ExpectAnswer(port, BytesOf(std::string(kWord) + "\r"), kFrameNegoStart);
    ExpectAnswer(port, kFramePasswordReqNone, kFramePasswordAck);
    ExpectAnswer(port, kFrameVersionReq, FrameVersionInf("QV84P-A1.20"));
    port.Close();
    EXPECT_TRUE(program.WaitForText("job ended (the PC closed the line): access word right, password accepted", kWait))
        << program.Output();
    EXPECT_EQ(program.Finish(true), 0);
    EXPECT_EQ(program.Output().find(kWord), std::string::npos) << "the access word was printed";
}

TEST(Kqxsim, TakesTheWordAndAPasswordFromFilesAndAFaultFromTheCommandLine) {
    CTestWatchdog watchdog(TestMs(30000));
    CTestFolder folder;
    std::ofstream(folder.Path() / "word") << kWord << "\n";
    std::ofstream(folder.Path() / "password") << "4321\n";
    CProgram program;
    ASSERT_TRUE(program.Start({"--access-word-file", (folder.Path() / "word").string(), "--admin-password-file",
                               (folder.Path() / "password").string(), "--fault", "refuse-service"},
                              {}));
    const std::string strPath = program.SerialPath();
    ASSERT_FALSE(strPath.empty()) << program.Output();
    CTestPort port;
    ASSERT_TRUE(port.Open(strPath));
    ExpectAnswer(port, {0x0D}, BytesOf("PASSWORD: "));
    ExpectAnswer(port, BytesOf(std::string(kWord) + "\r"), kFrameNegoStart);
    ExpectAnswer(port, kFramePasswordReqNone, kFramePasswordNack);
    ExpectAnswer(port, FramePasswordReq("4321"), kFramePasswordAck);
    ExpectAnswer(port, FrameServiceReq(0x13), FrameServiceNack(0x13));
    port.Close();
    EXPECT_TRUE(program.WaitForText("job ended", kWait)) << program.Output();
    EXPECT_EQ(program.Finish(true), 0);
    EXPECT_EQ(program.Output().find(kWord), std::string::npos);
    EXPECT_EQ(program.Output().find("4321"), std::string::npos);
}

TEST(Kqxsim, RefusesToStartWithoutAValidWord) {
    CTestWatchdog watchdog(TestMs(30000));
    struct Case {
        const char* szName;
        std::vector<std::string> environment;
    };
    const Case cases[] = {
        {"no word at all", {}},
        {"a word of capitals", {"KQXSIM_ACCESS_WORD=ZXCVBN"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        CProgram program;
        ASSERT_TRUE(program.Start({}, c.environment));
        EXPECT_EQ(program.Finish(false), 2);
        EXPECT_NE(program.Output().find("must be six lower-case letters"), std::string::npos) << program.Output();
        EXPECT_EQ(program.Output().find("serial "), std::string::npos);
    }
}

TEST(Kqxsim, AModemInFrontAnswersTheDialAsScripted) {
    CTestWatchdog watchdog(TestMs(30000));
    struct Case {
        const char* szAnswer;
        const char* szSaid;
    };
    for (const Case& c : {Case{"busy", "\r\nBUSY\r\n"}, Case{"no-carrier", "\r\nNO CARRIER\r\n"}}) {
        SCOPED_TRACE(c.szAnswer);
        CProgram program;
        ASSERT_TRUE(program.Start({"--modem", c.szAnswer}, {std::string("KQXSIM_ACCESS_WORD=") + kWord}));
        const std::string strPath = program.LinePath("modem ");
        ASSERT_FALSE(strPath.empty()) << program.Output();
        CTestPort port;
        ASSERT_TRUE(port.Open(strPath));
        ExpectAnswer(port, BytesOf("ATZ\r"), BytesOf("\r\nOK\r\n"));
        ExpectAnswer(port, BytesOf("ATDT0123\r"), BytesOf(c.szSaid));
        // The modem takes commands again.
        ExpectAnswer(port, BytesOf("ATH\r"), BytesOf("\r\nOK\r\n"));
        port.Close();
        EXPECT_EQ(program.Finish(true), 0);
    }

    CProgram program;
    ASSERT_TRUE(program.Start({"--modem", "connect"}, {std::string("KQXSIM_ACCESS_WORD=") + kWord}));
    const std::string strPath = program.LinePath("modem ");
    ASSERT_FALSE(strPath.empty()) << program.Output();
    CTestPort port;
    ASSERT_TRUE(port.Open(strPath));
    ExpectAnswer(port, BytesOf("AT\r"), BytesOf("\r\nOK\r\n"));
    // On the call the system shows its prompt unasked.
    ExpectAnswer(port, BytesOf("ATDT0123\r"), BytesOf("\r\nCONNECT 38400\r\nPASSWORD: "));
    ExpectAnswer(port, BytesOf(std::string(kWord) + "\r"), kFrameNegoStart);
    port.Close();
    EXPECT_TRUE(program.WaitForText("job ended (the PC closed the line): access word right", kWait)) << program.Output();
    EXPECT_EQ(program.Finish(true), 0);
    EXPECT_EQ(program.Output().find(kWord), std::string::npos);
}
