#include "platform/Socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// The longest real-time slice of one poll(): the deadline is on the process clock, which a test
// may drive, so the wait looks at the clock again at least this often.
constexpr Milliseconds kPollSlice{10};

bool IsConnectionLost(int nError) {
    return nError == ECONNRESET || nError == EPIPE || nError == ENOTCONN || nError == ECONNABORTED ||
           nError == ESHUTDOWN;
}

SocketResult Failure(int nError, int nBytes = 0) {
    return SocketResult{IsConnectionLost(nError) ? SocketStatus::Closed : SocketStatus::Failed, nError, nBytes};
}

}  // namespace

std::string DescribeSocketResult(const SocketResult& result) {
    switch (result.eStatus) {
        case SocketStatus::Done:
            return "done";
        case SocketStatus::WouldBlock:
            return "nothing waiting";
        case SocketStatus::TimedOut:
            return "timed out";
        case SocketStatus::Cancelled:
            return "cancelled";
        case SocketStatus::Closed:
            return result.nError == 0 ? std::string("closed by the peer") : std::strerror(result.nError);
        case SocketStatus::Failed:
            break;
    }
    return std::strerror(result.nError);
}

CSocket::CSocket() : m_cancelFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

CSocket::~CSocket() {
    Close();
    if (m_cancelFd >= 0) {
        ::close(m_cancelFd);
    }
}

bool CSocket::Create(int& nError) {
    Close();
    m_bCancelled.store(false);
    if (m_cancelFd >= 0) {
        uint64_t qwDrained = 0;
        [[maybe_unused]] const ssize_t nRead = ::read(m_cancelFd, &qwDrained, sizeof qwDrained);
    }
    if (m_cancelFd < 0) {
        nError = EMFILE;
        return false;
    }
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0) {
        nError = errno;
        return false;
    }
    nError = 0;
    return true;
}

void CSocket::Close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

void CSocket::Cancel() {
    m_bCancelled.store(true);
    if (m_cancelFd >= 0) {
        const uint64_t qwOne = 1;
        [[maybe_unused]] const ssize_t nWritten = ::write(m_cancelFd, &qwOne, sizeof qwOne);
    }
}

SocketStatus CSocket::WaitFor(short nEvents, Clock::TimePoint deadline) {
    for (;;) {
        if (m_bCancelled.load()) {
            return SocketStatus::Cancelled;
        }
        const Clock::TimePoint now = ClockNow();
        if (now >= deadline) {
            return SocketStatus::TimedOut;
        }
        const auto remaining = std::chrono::duration_cast<Milliseconds>(deadline - now);
        const int nSliceMs = static_cast<int>(std::clamp(remaining, Milliseconds(1), kPollSlice).count());
        pollfd fds[2] = {{m_fd, nEvents, 0}, {m_cancelFd, POLLIN, 0}};
        const int nReady = ::poll(fds, 2, nSliceMs);
        if (nReady < 0 && errno != EINTR) {
            return SocketStatus::Failed;
        }
        // An error or hang-up also ends the wait: the call that follows reports it.
        if (nReady > 0 && (fds[0].revents & (nEvents | POLLERR | POLLHUP)) != 0) {
            return SocketStatus::Done;
        }
    }
}

SocketResult CSocket::Connect(const std::string& strHost, int nPort, Clock::TimePoint deadline) {
    if (m_fd < 0) {
        return SocketResult{SocketStatus::Failed, EBADF, 0};
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(nPort));
    if (nPort <= 0 || nPort > 65535 || ::inet_pton(AF_INET, strHost.c_str(), &address.sin_addr) != 1) {
        return SocketResult{SocketStatus::Failed, EINVAL, 0};
    }
    if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        return SocketResult{SocketStatus::Done, 0, 0};
    }
    if (errno != EINPROGRESS) {
        return SocketResult{SocketStatus::Failed, errno, 0};
    }
    const SocketStatus eWait = WaitFor(POLLOUT, deadline);
    if (eWait != SocketStatus::Done) {
        return SocketResult{eWait, eWait == SocketStatus::Failed ? errno : 0, 0};
    }
    int nError = 0;
    socklen_t nLength = sizeof nError;
    if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &nError, &nLength) != 0) {
        nError = errno;
    }
    // A connect that failed is a failure, whatever the error (a refusal is no lost connection).
    return nError == 0 ? SocketResult{SocketStatus::Done, 0, 0} : SocketResult{SocketStatus::Failed, nError, 0};
}

SocketResult CSocket::Send(const uint8_t* pBytes, int nCount, Clock::TimePoint deadline) {
    if (m_fd < 0) {
        return SocketResult{SocketStatus::Failed, EBADF, 0};
    }
    int nSent = 0;
    while (nSent < nCount) {
        if (m_bCancelled.load()) {
            return SocketResult{SocketStatus::Cancelled, 0, nSent};
        }
        const ssize_t n = ::send(m_fd, pBytes + nSent, static_cast<size_t>(nCount - nSent), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            nSent += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const SocketStatus eWait = WaitFor(POLLOUT, deadline);
            if (eWait != SocketStatus::Done) {
                return SocketResult{eWait, eWait == SocketStatus::Failed ? errno : 0, nSent};
            }
            continue;
        }
        return Failure(n < 0 ? errno : EPIPE, nSent);
    }
    return SocketResult{SocketStatus::Done, 0, nSent};
}

SocketResult CSocket::Receive(uint8_t* pBuffer, int nCount) {
    if (m_fd < 0) {
        return SocketResult{SocketStatus::Failed, EBADF, 0};
    }
    if (nCount <= 0) {
        return SocketResult{SocketStatus::WouldBlock, 0, 0};
    }
    for (;;) {
        const ssize_t n = ::recv(m_fd, pBuffer, static_cast<size_t>(nCount), MSG_DONTWAIT);
        if (n > 0) {
            return SocketResult{SocketStatus::Done, 0, static_cast<int>(n)};
        }
        if (n == 0) {
            return SocketResult{SocketStatus::Closed, 0, 0};
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return SocketResult{SocketStatus::WouldBlock, 0, 0};
        }
        return Failure(errno);
    }
}

SocketResult CSocket::ReceiveWait(uint8_t* pBuffer, int nCount, Clock::TimePoint deadline) {
    for (;;) {
        const SocketResult result = Receive(pBuffer, nCount);
        if (result.eStatus != SocketStatus::WouldBlock || nCount <= 0) {
            return result;
        }
        const SocketStatus eWait = WaitFor(POLLIN, deadline);
        if (eWait != SocketStatus::Done) {
            return SocketResult{eWait, eWait == SocketStatus::Failed ? errno : 0, 0};
        }
    }
}
