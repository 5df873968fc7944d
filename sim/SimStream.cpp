#include "sim/SimStream.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

CSimStream::CSimStream(int fd) : m_fd(fd), m_bSocket(false) {
    struct stat info {};
    m_bSocket = fd >= 0 && ::fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
}

CSimStream::~CSimStream() { Close(); }

void CSimStream::Close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

int CSimStream::Read(std::span<uint8_t> abBuffer, SimMilliseconds timeout) {
    if (m_fd < 0) {
        return -1;
    }
    pollfd poller{m_fd, POLLIN, 0};
    const int nReady = ::poll(&poller, 1, static_cast<int>(timeout.count()));
    if (nReady < 0) {
        return errno == EINTR ? 0 : -1;
    }
    if (nReady == 0) {
        return 0;
    }
    if ((poller.revents & POLLIN) == 0) {
        // POLLHUP, POLLERR or POLLNVAL with nothing left to read.
        return -1;
    }
    const ssize_t nRead = ::read(m_fd, abBuffer.data(), abBuffer.size());
    if (nRead > 0) {
        return static_cast<int>(nRead);
    }
    if (nRead < 0 && (errno == EAGAIN || errno == EINTR)) {
        return 0;
    }
    // End of file on a connection; EIO on a pty master whose slave has closed.
    return -1;
}

int CSimStream::WriteNow(std::span<const uint8_t> abBytes) {
    if (m_fd < 0) {
        return -1;
    }
    if (abBytes.empty()) {
        return 0;
    }
    const ssize_t nWritten = m_bSocket ? ::send(m_fd, abBytes.data(), abBytes.size(), MSG_NOSIGNAL)
                                       : ::write(m_fd, abBytes.data(), abBytes.size());
    if (nWritten >= 0) {
        return static_cast<int>(nWritten);
    }
    return errno == EAGAIN || errno == EINTR ? 0 : -1;
}

bool CSimStream::Write(std::span<const uint8_t> abBytes, SimMilliseconds timeout) {
    const auto tDeadline = std::chrono::steady_clock::now() + timeout;
    while (!abBytes.empty()) {
        const int nWritten = WriteNow(abBytes);
        if (nWritten < 0) {
            return false;
        }
        abBytes = abBytes.subspan(static_cast<size_t>(nWritten));
        if (abBytes.empty()) {
            break;
        }
        const auto left = std::chrono::duration_cast<SimMilliseconds>(tDeadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd poller{m_fd, POLLOUT, 0};
        if (::poll(&poller, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) {
            return false;
        }
        if (poller.revents & (POLLERR | POLLHUP | POLLNVAL)) {
            return false;
        }
    }
    return true;
}
