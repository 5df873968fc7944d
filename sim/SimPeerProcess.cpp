#include "sim/SimPeerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace {

// Owns the spawn attributes for one start.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
};

}  // namespace

CSimPeerProcess::~CSimPeerProcess() {
    Kill();
    int nStatus = 0;
    WaitExit(SimMilliseconds(2000), nStatus);
    CloseFd();
}

bool CSimPeerProcess::Start(const std::vector<std::string>& argv, const std::string& strDirectory, bool bDiagnostics,
                            std::string& strError) {
    if (argv.empty() || m_pid > 0) {
        strError = "no program, or a peer already runs";
        return false;
    }
    int afd[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, afd) != 0) {
        strError = std::string("socketpair: ") + std::strerror(errno);
        return false;
    }
    SpawnSetup setup;
    posix_spawn_file_actions_adddup2(&setup.actions, afd[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&setup.actions, afd[1], STDOUT_FILENO);
    if (!bDiagnostics) {
        posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addchdir_np(&setup.actions, strDirectory.c_str());
    // The peer must die of SIGPIPE like any program, whatever this process does with it.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigset_t mask;
    sigemptyset(&mask);
    posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    posix_spawnattr_setsigmask(&setup.attributes, &mask);
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<char*> apArgs;
    for (const std::string& strArg : argv) {
        apArgs.push_back(const_cast<char*>(strArg.c_str()));
    }
    apArgs.push_back(nullptr);
    pid_t pid = -1;
    const int nError = ::posix_spawnp(&pid, apArgs[0], &setup.actions, &setup.attributes, apArgs.data(), environ);
    ::close(afd[1]);
    if (nError != 0) {
        ::close(afd[0]);
        strError = "cannot start " + argv[0] + ": " + std::strerror(nError);
        return false;
    }
    ::fcntl(afd[0], F_SETFL, ::fcntl(afd[0], F_GETFL) | O_NONBLOCK);
    m_pid = pid;
    m_fd = afd[0];
    return true;
}

void CSimPeerProcess::CloseFd() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

void CSimPeerProcess::Kill() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
    }
}

bool CSimPeerProcess::WaitExit(SimMilliseconds timeout, int& nStatus) {
    if (m_pid <= 0) {
        return true;
    }
    const auto tDeadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int nWaitStatus = 0;
        const pid_t nDone = ::waitpid(m_pid, &nWaitStatus, WNOHANG);
        if (nDone == m_pid) {
            m_pid = -1;
            nStatus = WIFEXITED(nWaitStatus) ? WEXITSTATUS(nWaitStatus) : -1;
            return true;
        }
        if (nDone < 0 && errno != EINTR) {
            m_pid = -1;
            nStatus = -1;
            return true;
        }
        if (std::chrono::steady_clock::now() >= tDeadline) {
            return false;
        }
        std::this_thread::sleep_for(SimMilliseconds(5));
    }
}
