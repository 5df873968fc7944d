#include "tests/sim/SimTestClient.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

extern char** environ;

Bytes BytesOf(const std::string& strText) { return Bytes(strText.begin(), strText.end()); }

std::string Printable(const Bytes& abBytes) {
    std::string strOut;
    for (uint8_t byte : abBytes) {
        char szHex[4];
        std::snprintf(szHex, sizeof szHex, " %02x", byte);
        strOut += szHex;
    }
    return strOut;
}

std::string Shown(const Bytes& abBytes) {
    std::string strOut;
    for (size_t i = 0; i < abBytes.size(); ++i) {
        const bool bPasswordByte = i >= 4 && i < 8 && abBytes[0] == 0x02 && abBytes[1] == 0x10 && abBytes[2] == 0x18 &&
                                   abBytes[3] == 0x04;
        const uint8_t byte = abBytes[i];
        strOut += bPasswordByte || (byte >= 'a' && byte <= 'z') ? " ??" : Printable({byte});
    }
    return strOut;
}

CTestWatchdog::CTestWatchdog(TestMs limit) {
    m_thread = std::thread([this, limit] {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_cv.wait_for(lock, limit, [this] { return m_bDone; })) {
            std::fprintf(stderr, "watchdog: the test ran longer than %lld ms\n", static_cast<long long>(limit.count()));
            std::_Exit(124);
        }
    });
}

CTestWatchdog::~CTestWatchdog() {
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_bDone = true;
    }
    m_cv.notify_all();
    m_thread.join();
}

CTestFolder::CTestFolder() {
    std::string strTemplate = (std::filesystem::temp_directory_path() / "simtest-XXXXXX").string();
    if (::mkdtemp(strTemplate.data())) {
        m_path = strTemplate;
    }
}

CTestFolder::~CTestFolder() {
    std::error_code error;
    std::filesystem::remove_all(m_path, error);
}

CTestPort::~CTestPort() { Close(); }

bool CTestPort::Open(const std::string& strPath) {
    Close();
    m_fd = ::open(strPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        return false;
    }
    termios settings{};
    ::tcgetattr(m_fd, &settings);
    ::cfmakeraw(&settings);
    ::tcsetattr(m_fd, TCSANOW, &settings);
    return true;
}

void CTestPort::Close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool CTestPort::Send(const Bytes& abBytes) {
    size_t nDone = 0;
    while (nDone < abBytes.size()) {
        const ssize_t nWritten = ::write(m_fd, abBytes.data() + nDone, abBytes.size() - nDone);
        if (nWritten < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        }
        if (nWritten > 0) {
            nDone += static_cast<size_t>(nWritten);
        } else {
            pollfd poller{m_fd, POLLOUT, 0};
            ::poll(&poller, 1, 50);
        }
    }
    return true;
}

std::vector<CTestPort::Piece> CTestPort::ReadPieces(size_t nCount, TestMs timeout) {
    std::vector<Piece> pieces;
    size_t nTotal = 0;
    const auto tEnd = std::chrono::steady_clock::now() + timeout;
    uint8_t abBuffer[4096];
    while (nTotal < nCount) {
        const auto left = std::chrono::duration_cast<TestMs>(tEnd - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        pollfd poller{m_fd, POLLIN, 0};
        if (::poll(&poller, 1, static_cast<int>(left.count())) <= 0 || !(poller.revents & POLLIN)) {
            break;
        }
        const ssize_t nRead = ::read(m_fd, abBuffer, std::min(sizeof abBuffer, nCount - nTotal));
        if (nRead <= 0) {
            break;
        }
        pieces.push_back(Piece{std::chrono::steady_clock::now(), Bytes(abBuffer, abBuffer + nRead)});
        nTotal += static_cast<size_t>(nRead);
    }
    return pieces;
}

Bytes CTestPort::Read(size_t nCount, TestMs timeout) {
    Bytes abOut;
    const auto tEnd = std::chrono::steady_clock::now() + timeout;
    uint8_t abBuffer[4096];
    while (abOut.size() < nCount) {
        const auto left = std::chrono::duration_cast<TestMs>(tEnd - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        pollfd poller{m_fd, POLLIN, 0};
        if (::poll(&poller, 1, static_cast<int>(left.count())) <= 0 || !(poller.revents & POLLIN)) {
            break;
        }
        const ssize_t nRead = ::read(m_fd, abBuffer, std::min(sizeof abBuffer, nCount - abOut.size()));
        if (nRead <= 0) {
            break;
        }
        abOut.insert(abOut.end(), abBuffer, abBuffer + nRead);
    }
    return abOut;
}

Bytes CTestPort::ReadFor(TestMs duration) { return Read(SIZE_MAX, duration); }

Bytes CTestPort::ReadUntilEndsWith(const Bytes& abTail, TestMs timeout) {
    Bytes abOut;
    const auto tEnd = std::chrono::steady_clock::now() + timeout;
    while (abOut.size() < abTail.size() || !std::equal(abTail.begin(), abTail.end(), abOut.end() - static_cast<std::ptrdiff_t>(abTail.size()))) {
        const auto left = std::chrono::duration_cast<TestMs>(tEnd - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        const Bytes abByte = Read(1, left);
        if (abByte.empty()) {
            break;
        }
        abOut.push_back(abByte[0]);
    }
    return abOut;
}

bool CTestPort::WaitHangUp(TestMs timeout) {
    const auto tEnd = std::chrono::steady_clock::now() + timeout;
    uint8_t abBuffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<TestMs>(tEnd - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd poller{m_fd, POLLIN, 0};
        if (::poll(&poller, 1, static_cast<int>(left.count())) > 0) {
            if (poller.revents & (POLLHUP | POLLERR)) {
                return true;
            }
            // Bytes still on their way are not the hang-up; drop them and look again.
            if (::read(m_fd, abBuffer, sizeof abBuffer) < 0 && errno == EIO) {
                return true;
            }
        }
    }
}

void CTestPort::Flush() { ::tcflush(m_fd, TCIFLUSH); }

CTestPeer::~CTestPeer() {
    Kill();
    Wait(TestMs(2000));
}

bool CTestPeer::Start(const std::string& strSlavePath, const std::vector<std::string>& argv,
                      const std::filesystem::path& folder) {
    // A blocking opening of its own: lrzsz expects blocking reads.
    const int fd = ::open(strSlavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fd, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::vector<char*> apArgs;
    for (const std::string& strArg : argv) {
        apArgs.push_back(const_cast<char*>(strArg.c_str()));
    }
    apArgs.push_back(nullptr);
    const int nError = ::posix_spawnp(&m_pid, apArgs[0], &actions, nullptr, apArgs.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fd);
    if (nError != 0) {
        m_pid = -1;
        return false;
    }
    return true;
}

int CTestPeer::Wait(TestMs timeout) {
    if (m_pid <= 0) {
        return -1;
    }
    const auto tEnd = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int nStatus = 0;
        if (::waitpid(m_pid, &nStatus, WNOHANG) == m_pid) {
            m_pid = -1;
            return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
        }
        if (std::chrono::steady_clock::now() >= tEnd) {
            Kill();
            ::waitpid(m_pid, &nStatus, 0);
            m_pid = -1;
            return -1;
        }
        std::this_thread::sleep_for(TestMs(5));
    }
}

void CTestPeer::Kill() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
    }
}

namespace {

Bytes Frame(uint8_t bClass, uint8_t bType, const Bytes& abData) {
    Bytes abFrame(abData.size() + 5);
    abFrame[0] = 0x02;
    abFrame[1] = bClass;
    abFrame[2] = bType;
    abFrame[3] = static_cast<uint8_t>(abData.size());
    std::copy(abData.begin(), abData.end(), abFrame.begin() + 4);
    abFrame.back() = 0x03;
    return abFrame;
}

Bytes AddressAndSize(uint32_t dwAddress, uint32_t dwSize) {
    return {static_cast<uint8_t>(dwAddress >> 24), static_cast<uint8_t>(dwAddress >> 16), static_cast<uint8_t>(dwAddress >> 8),
            static_cast<uint8_t>(dwAddress),       static_cast<uint8_t>(dwSize >> 24),    static_cast<uint8_t>(dwSize >> 16),
            static_cast<uint8_t>(dwSize >> 8),     static_cast<uint8_t>(dwSize)};
}

}  // namespace

Bytes FramePasswordReq(const std::string& strPassword) { return Frame(0x10, 0x18, BytesOf(strPassword)); }
Bytes FrameServiceReq(uint8_t bService) { return Frame(0x10, 0x11, {bService}); }
Bytes FrameServiceAck(uint8_t bService) { return Frame(0x10, 0x12, {bService}); }
Bytes FrameServiceNack(uint8_t bService) { return Frame(0x10, 0x13, {bService}); }
Bytes FrameVersionInf(const std::string& strVersion) { return Frame(0x10, 0x15, BytesOf(strVersion)); }
Bytes FrameDatabaseInf(uint32_t dwAddress, uint32_t dwSize) { return Frame(0x10, 0x21, AddressAndSize(dwAddress, dwSize)); }
Bytes FrameDatabaseRes(uint32_t dwAddress, uint32_t dwSize) { return Frame(0x10, 0x22, AddressAndSize(dwAddress, dwSize)); }
Bytes FrameStartReq(uint8_t bService) { return Frame(0x10, 0x16, {bService}); }
Bytes FrameStartAck(uint8_t bService) { return Frame(0x10, 0x17, {bService}); }
Bytes FrameServiceEndInf(uint8_t bService, uint8_t bRestart) { return Frame(0xFF, 0x10, {bService, bRestart}); }
