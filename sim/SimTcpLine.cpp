#include "sim/SimTcpLine.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace {

bool MakeAddress(const std::string& strHost, int nPort, sockaddr_in& address) {
    address = sockaddr_in{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(nPort));
    return ::inet_pton(AF_INET, strHost.c_str(), &address.sin_addr) == 1;
}

}  // namespace

bool IsSimLoopbackAddress(const std::string& strAddress) {
    in_addr address{};
    return ::inet_pton(AF_INET, strAddress.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

CSimTcpLine::CSimTcpLine(const SimConfig& config) : m_config(config), m_strHost(config.strLanAddress), m_dataPath(config) {}

CSimTcpLine::~CSimTcpLine() {
    m_pControl.reset();
    for (int fd : {m_fillerFd, m_controlFd}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

bool CSimTcpLine::Open(std::string& strError) {
    sockaddr_in address{};
    if (!MakeAddress(m_strHost, kSimControlPort, address)) {
        strError = "not an IPv4 address: " + m_strHost;
        return false;
    }
    m_controlFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int nOne = 1;
    ::setsockopt(m_controlFd, SOL_SOCKET, SO_REUSEADDR, &nOne, sizeof nOne);
    if (::bind(m_controlFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        strError = m_strHost + ":5002: " + std::strerror(errno);
        return false;
    }
    if (m_config.eFault != SimFault::ConnectRefused) {
        // A queue of one that a connection nobody accepts fills: every later handshake goes unanswered.
        const int nBacklog = m_config.eFault == SimFault::NoAnswer ? 0 : 8;
        if (::listen(m_controlFd, nBacklog) != 0) {
            strError = m_strHost + ":5002: " + std::strerror(errno);
            return false;
        }
    }
    if (m_config.eFault == SimFault::NoAnswer) {
        m_fillerFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(m_fillerFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            strError = std::string("cannot fill the listener's queue: ") + std::strerror(errno);
            return false;
        }
    }
    return m_dataPath.Listen(m_strHost, kSimDataPort, strError);
}

CSimStream* CSimTcpLine::WaitForPeer(SimMilliseconds timeout) {
    const bool bAccepts = m_controlFd >= 0 && m_config.eFault != SimFault::ConnectRefused &&
                          m_config.eFault != SimFault::NoAnswer;
    if (!bAccepts) {
        std::this_thread::sleep_for(timeout);
        return nullptr;
    }
    pollfd poller{m_controlFd, POLLIN, 0};
    if (::poll(&poller, 1, static_cast<int>(timeout.count())) <= 0) {
        return nullptr;
    }
    const int fd = ::accept4(m_controlFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    m_pControl = std::make_unique<CSimStream>(fd);
    return m_pControl.get();
}

void CSimTcpLine::EndJob(SimSessionEnd) { m_pControl.reset(); }

void CSimTcpLine::Drop() {
    // The control connection goes (the job sees its stream closed), and the line with it.
    if (m_pControl) {
        m_pControl->Close();
    }
    if (m_controlFd >= 0) {
        ::close(m_controlFd);
        m_controlFd = -1;
    }
}

std::unique_ptr<CSimLine> MakeSimTcpLine(const SimConfig& config, std::string& strError) {
    auto pLine = std::make_unique<CSimTcpLine>(config);
    if (!pLine->Open(strError)) {
        return nullptr;
    }
    return pLine;
}
