#include "sim/SimUsbLine.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "sim/SimProtocol.h"

namespace {

enum : uint8_t { kMsgData = 0x01, kMsgSetup = 0x02, kMsgRemoved = 0x03 };
constexpr int kMaxToPc = 4096;
constexpr int kRelayBuffer = 65536;
constexpr int kPollMs = 20;
constexpr size_t kMaxQueued = 4096;
constexpr int kTerminalHead = 5;
constexpr uint8_t kCr = 0x0D;

bool IsTerminalFrame(const uint8_t* p, int n) {
    return n >= kTerminalHead + 1 && p[0] == SIM_STX && p[1] == SIM_CLASS_TERMINAL && p[2] == 0x10 &&
           ((p[3] << 8) | p[4]) == n - kTerminalHead - 1 && p[n - 1] == SIM_ETX;
}

std::vector<uint8_t> TerminalFrame(const uint8_t* pText, int n) {
    // Reserved whole: gcc 12 at -O3 wrongly sees the insert below write past a vector filled to capacity.
    std::vector<uint8_t> frame;
    frame.reserve(kTerminalHead + n + 1);
    frame = {SIM_STX, SIM_CLASS_TERMINAL, 0x10, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)};
    frame.insert(frame.end(), pText, pText + n);
    frame.push_back(SIM_ETX);
    return frame;
}

}  // namespace

CSimUsbLine::CSimUsbLine(const SimConfig& config) : m_config(config), m_dataPath(config) {}

CSimUsbLine::~CSimUsbLine() {
    EndJob(SimSessionEnd::Stopped);
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        ::unlink(m_config.strUsbEndpoint.c_str());
    }
}

bool CSimUsbLine::Open(std::string& strError) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (m_config.strUsbEndpoint.size() >= sizeof(address.sun_path)) {
        strError = "the USB endpoint path is too long";
        return false;
    }
    std::memcpy(address.sun_path, m_config.strUsbEndpoint.c_str(), m_config.strUsbEndpoint.size() + 1);
    // The tools' default without a runtime folder is a socket in a folder of the user's own
    // (tkx-<uid> in the temporary folder), which they take only with mode 0700: a missing folder is
    // made so.
    const std::string::size_type nSlash = m_config.strUsbEndpoint.rfind('/');
    if (nSlash != std::string::npos && nSlash > 0) {
        ::mkdir(m_config.strUsbEndpoint.substr(0, nSlash).c_str(), 0700);
    }
    ::unlink(m_config.strUsbEndpoint.c_str());
    m_listenFd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0 || ::bind(m_listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listenFd, 4) != 0) {
        strError = m_config.strUsbEndpoint + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

CSimStream* CSimUsbLine::WaitForPeer(SimMilliseconds timeout) {
    pollfd poller{m_listenFd, POLLIN, 0};
    if (m_listenFd < 0 || ::poll(&poller, 1, static_cast<int>(timeout.count())) <= 0) {
        return nullptr;
    }
    const int pcFd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (pcFd < 0) {
        return nullptr;
    }
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
        ::close(pcFd);
        return nullptr;
    }
    m_pcFd = pcFd;
    m_relayFd = pair[1];
    m_bStopRelay.store(false);
    m_bRemoveRequested.store(false);
    m_bRemoved = false;
    m_bPcPackets = false;
    m_bSystemPackets = false;
    m_nAnnounced = -1;
    m_toSystem.clear();
    m_nSetupPackets.store(0);
    m_nUnannounced.store(0);
    m_pStream = std::make_unique<CSimStream>(pair[0]);
    ::fcntl(pair[0], F_SETFL, O_NONBLOCK);
    m_relay = std::thread([this] { Relay(); });
    return m_pStream.get();
}

void CSimUsbLine::StopRelay() {
    m_bStopRelay.store(true);
    if (m_relay.joinable()) {
        m_relay.join();
    }
    for (int* pFd : {&m_pcFd, &m_relayFd}) {
        if (*pFd >= 0) {
            ::close(*pFd);
            *pFd = -1;
        }
    }
}

void CSimUsbLine::EndJob(SimSessionEnd) {
    StopRelay();
    m_pStream.reset();
}

void CSimUsbLine::Drop() { m_bRemoveRequested.store(true); }

bool CSimUsbLine::SendToPc(uint8_t byKind, const uint8_t* pBytes, int nLength) {
    std::vector<uint8_t> message{byKind};
    message.insert(message.end(), pBytes, pBytes + nLength);
    for (int nTry = 0; nTry < 500; ++nTry) {
        if (::send(m_pcFd, message.data(), message.size(), MSG_NOSIGNAL | MSG_DONTWAIT) >= 0) {
            return true;
        }
        if (errno != EAGAIN) {
            return false;
        }
        pollfd poller{m_pcFd, POLLOUT, 0};
        ::poll(&poller, 1, kPollMs);
    }
    return false;
}

// The device goes: the notice, then the connection closes; the job's stream sees its end.
void CSimUsbLine::Remove() {
    if (m_bRemoved) {
        return;
    }
    m_bRemoved = true;
    SendToPc(kMsgRemoved, nullptr, 0);
    ::shutdown(m_pcFd, SHUT_RDWR);
    ::shutdown(m_relayFd, SHUT_RDWR);
}

void CSimUsbLine::FromPc(const uint8_t* pMessage, int nLength) {
    if (nLength < 1) {
        return;
    }
    const uint8_t* p = pMessage + 1;
    const int n = nLength - 1;
    if (pMessage[0] == kMsgSetup) {
        m_nSetupPackets.fetch_add(1);
        m_nAnnounced = n >= 4 ? (p[2] << 8) | p[3] : -1;
        return;
    }
    if (pMessage[0] != kMsgData || n < 1) {
        return;
    }
    if (n > 2 && p[0] == SIM_STX && p[1] == SIM_SVC_UPGRADE && p[2] == 0x15) {
        if (m_nAnnounced != n) {
            m_nUnannounced.fetch_add(1);
        }
    }
    m_nAnnounced = -1;
    if (!m_bPcPackets && IsTerminalFrame(p, n)) {
        const bool bEnter = n == kTerminalHead + 2 && p[kTerminalHead] == kCr;
        if (bEnter && m_config.eFault == SimFault::UsbRemovedAtAccess) {
            Remove();
            return;
        }
        m_toSystem.emplace_back(p + kTerminalHead, p + n - 1);
        return;
    }
    m_bPcPackets = true;
    if (m_config.eFault == SimFault::UsbRemovedAtNegotiation && n >= 3 && p[1] == SIM_CLASS_NEGO &&
        p[2] == SIM_PASSWORD_REQ) {
        Remove();
        return;
    }
    m_toSystem.emplace_back(p, p + n);
}

void CSimUsbLine::FromSystem(const uint8_t* pBytes, int nLength) {
    if (!m_bSystemPackets && pBytes[0] != SIM_STX) {
        // Text: the prompt, in one terminal frame or (split fault) in two.
        const int nFirst = m_config.eFault == SimFault::UsbSplitPrompt && nLength > 4 ? 4 : nLength;
        const std::vector<uint8_t> first = TerminalFrame(pBytes, nFirst);
        SendToPc(kMsgData, first.data(), static_cast<int>(first.size()));
        if (nFirst < nLength) {
            const std::vector<uint8_t> second = TerminalFrame(pBytes + nFirst, nLength - nFirst);
            SendToPc(kMsgData, second.data(), static_cast<int>(second.size()));
        }
        return;
    }
    m_bSystemPackets = true;
    std::vector<uint8_t> abBytes(pBytes, pBytes + nLength);
    if (m_config.eFault == SimFault::UsbLenTooLong && nLength > 4 && abBytes[1] == SIM_CLASS_NEGO &&
        abBytes[2] == SIM_VERSION_INF) {
        abBytes[3] = 0xF0;
    }
    for (int nDone = 0; nDone < nLength;) {
        const int nPiece = std::min(kMaxToPc, nLength - nDone);
        if (!SendToPc(kMsgData, abBytes.data() + nDone, nPiece)) {
            return;
        }
        nDone += nPiece;
    }
}

void CSimUsbLine::Relay() {
    std::vector<uint8_t> abBuffer(kRelayBuffer);
    while (!m_bStopRelay.load()) {
        if (m_bRemoveRequested.exchange(false)) {
            Remove();
        }
        const bool bRoomForPc = m_toSystem.size() < kMaxQueued;
        const short nRelayEvents = static_cast<short>(POLLIN | (m_toSystem.empty() ? 0 : POLLOUT));
        pollfd pollers[2] = {{m_pcFd, static_cast<short>(bRoomForPc ? POLLIN : 0), 0}, {m_relayFd, nRelayEvents, 0}};
        if (::poll(pollers, 2, kPollMs) <= 0) {
            continue;
        }
        while (!m_bRemoved && !m_toSystem.empty()) {
            const std::vector<uint8_t>& message = m_toSystem.front();
            if (::send(m_relayFd, message.data(), message.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0) {
                break;
            }
            m_toSystem.pop_front();
        }
        if (!m_bRemoved && (pollers[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            const ssize_t nGot = ::recv(m_pcFd, abBuffer.data(), abBuffer.size(), MSG_DONTWAIT);
            if (nGot == 0 || (nGot < 0 && errno != EAGAIN)) {
                // The PC closed the device: the job's stream ends too.
                ::shutdown(m_relayFd, SHUT_RDWR);
                m_bRemoved = true;
            } else if (nGot > 0) {
                FromPc(abBuffer.data(), static_cast<int>(nGot));
            }
        }
        if (!m_bRemoved && (pollers[1].revents & POLLIN) != 0) {
            const ssize_t nGot = ::recv(m_relayFd, abBuffer.data(), abBuffer.size(), MSG_DONTWAIT);
            if (nGot > 0) {
                FromSystem(abBuffer.data(), static_cast<int>(nGot));
            }
        }
        if (m_bRemoved) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        }
    }
}

std::unique_ptr<CSimLine> MakeSimUsbLine(const SimConfig& config, std::string& strError) {
    auto pLine = std::make_unique<CSimUsbLine>(config);
    if (!pLine->Open(strError)) {
        return nullptr;
    }
    return pLine;
}
