#include "tests/support/LrzszPeer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

int StatusOf(int nWaitStatus) {
    if (WIFEXITED(nWaitStatus)) {
        return WEXITSTATUS(nWaitStatus);
    }
    if (WIFSIGNALED(nWaitStatus)) {
        return 128 + WTERMSIG(nWaitStatus);
    }
    return -1;
}

double CpuSecondsOf(const rusage& usage) {
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

bool LrzszAvailable() { return access("/usr/bin/rz", X_OK) == 0 && access("/usr/bin/sz", X_OK) == 0; }

CLrzszPeer::~CLrzszPeer() { Kill(); }

bool CLrzszPeer::Start(const std::vector<std::string>& argv, const std::filesystem::path& dir, int fd) {
    if (argv.empty() || m_pid > 0) {
        return false;
    }
    const std::string strProgram = "/usr/bin/" + argv[0];
    std::vector<char*> args;
    for (const std::string& strArg : argv) {
        args.push_back(const_cast<char*>(strArg.c_str()));
    }
    args.push_back(nullptr);
    m_stderrPath = dir / ("." + argv[0] + "-stderr.txt");
    const int nErr = open(m_stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (nErr < 0) {
        return false;
    }
    const std::string strDir = dir.string();

    const pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        setsid();
        dup2(fd, 0);
        dup2(fd, 1);
        dup2(nErr, 2);
        if (chdir(strDir.c_str()) != 0) {
            _exit(126);
        }
        execv(strProgram.c_str(), args.data());
        _exit(127);
    }
    close(nErr);
    if (pid < 0) {
        return false;
    }
    m_pid = pid;
    return true;
}

bool CLrzszPeer::TryWait(int& nStatus) {
    if (m_pid <= 0) {
        return false;
    }
    int nWaitStatus = 0;
    rusage usage{};
    if (wait4(m_pid, &nWaitStatus, WNOHANG, &usage) != m_pid) {
        return false;
    }
    m_pid = -1;
    nStatus = StatusOf(nWaitStatus);
    m_dCpuSeconds = CpuSecondsOf(usage);
    return true;
}

bool CLrzszPeer::WaitForExit(int timeoutMs, int& nStatus) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_pid > 0) {
        if (TryWait(nStatus)) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            Kill();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

void CLrzszPeer::Kill() {
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        int nWaitStatus = 0;
        rusage usage{};
        wait4(m_pid, &nWaitStatus, 0, &usage);
        m_pid = -1;
        m_dCpuSeconds = CpuSecondsOf(usage);
    }
}

std::string CLrzszPeer::Stderr() const {
    std::ifstream file(m_stderrPath);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}
