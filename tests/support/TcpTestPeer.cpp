#include "tests/support/TcpTestPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

namespace {

int WaitReadable(int fd, std::chrono::milliseconds limit) {
    pollfd pfd{fd, POLLIN, 0};
    return ::poll(&pfd, 1, static_cast<int>(limit.count()));
}

}  // namespace

CTcpTestPeer::CTcpTestPeer(const std::string& strHost, int nPort, int nBacklog, int nReceiveBuffer)
    : m_strHost(strHost) {
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int nOne = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &nOne, sizeof nOne);
    if (nReceiveBuffer > 0) {
        ::setsockopt(m_listenFd, SOL_SOCKET, SO_RCVBUF, &nReceiveBuffer, sizeof nReceiveBuffer);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(nPort));
    ::inet_pton(AF_INET, strHost.c_str(), &address.sin_addr);
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listenFd, nBacklog) != 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
        return;
    }
    socklen_t nLength = sizeof address;
    ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &nLength);
    m_nPort = ntohs(address.sin_port);
}

CTcpTestPeer::~CTcpTestPeer() {
    CloseConnection();
    CloseListener();
    if (m_fillerFd >= 0) {
        ::close(m_fillerFd);
    }
}

bool CTcpTestPeer::FillBacklog() {
    m_fillerFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(m_nPort));
    ::inet_pton(AF_INET, m_strHost.c_str(), &address.sin_addr);
    return ::connect(m_fillerFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

bool CTcpTestPeer::Accept(std::chrono::milliseconds limit) {
    if (m_listenFd < 0 || WaitReadable(m_listenFd, limit) <= 0) {
        return false;
    }
    m_connFd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    return m_connFd >= 0;
}

bool CTcpTestPeer::Send(const std::vector<uint8_t>& abBytes) {
    size_t nSent = 0;
    while (nSent < abBytes.size()) {
        const ssize_t n = ::send(m_connFd, abBytes.data() + nSent, abBytes.size() - nSent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        nSent += static_cast<size_t>(n);
    }
    return true;
}

std::vector<uint8_t> CTcpTestPeer::Receive(size_t nCount, std::chrono::milliseconds limit) {
    std::vector<uint8_t> abBytes;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (abBytes.size() < nCount) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || WaitReadable(m_connFd, left) <= 0) {
            break;
        }
        uint8_t abPiece[65536];
        const ssize_t n = ::recv(m_connFd, abPiece, std::min(sizeof abPiece, nCount - abBytes.size()), 0);
        if (n <= 0) {
            break;
        }
        abBytes.insert(abBytes.end(), abPiece, abPiece + n);
    }
    return abBytes;
}

bool CTcpTestPeer::WaitForEnd(std::chrono::milliseconds limit) {
    if (m_connFd < 0 || WaitReadable(m_connFd, limit) <= 0) {
        return false;
    }
    uint8_t byByte = 0;
    return ::recv(m_connFd, &byByte, 1, 0) == 0;
}

void CTcpTestPeer::AcknowledgeAtOnce() {
    const int nOne = 1;
    ::setsockopt(m_connFd, IPPROTO_TCP, TCP_QUICKACK, &nOne, sizeof nOne);
}

void CTcpTestPeer::CloseConnection(bool bReset) {
    if (m_connFd < 0) {
        return;
    }
    if (bReset) {
        const linger lingerNone{1, 0};
        ::setsockopt(m_connFd, SOL_SOCKET, SO_LINGER, &lingerNone, sizeof lingerNone);
    }
    ::close(m_connFd);
    m_connFd = -1;
}

void CTcpTestPeer::CloseListener() {
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
    }
}

std::string FreshLoopbackAddress() {
    // The process id and a small counter number the address (the octets 1 to 254, 0 to 255 and 1
    // to 254), so that test processes running side by side never share one; within a process an
    // address comes back only after three others.
    static std::atomic<unsigned> s_nNext{0};
    const unsigned nValue = static_cast<unsigned>(::getpid()) * 3 + s_nNext.fetch_add(1) % 3;
    const unsigned nRest = nValue % (256 * 254);
    return "127." + std::to_string(1 + nValue / (256 * 254) % 254) + "." + std::to_string(nRest / 254) + "." +
           std::to_string(1 + nRest % 254);
}
