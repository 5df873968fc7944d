#include "sim/SimRemoteCapi.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr int kPollMs = 50;
constexpr uint8_t kSubControl = 0xFF;
constexpr uint8_t kCmdRegister = 0xF2;
constexpr uint8_t kCmdRelease = 0xF4;
constexpr uint8_t kCmdManufacturer = 0xFA;
constexpr uint8_t kCmdVersion = 0xFC;
constexpr uint8_t kCmdSerial = 0xFE;
constexpr uint8_t kCmdProfile = 0xE0;
constexpr uint16_t kApplId = 1;

bool SendAll(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        const ssize_t sent = send(fd, p, n, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return false;
        }
        p += sent;
        n -= size_t(sent);
    }
    return true;
}

bool SendFrame(int fd, const std::vector<uint8_t>& message) {
    std::vector<uint8_t> frame{uint8_t((message.size() + 2) >> 8), uint8_t(message.size() + 2)};
    frame.insert(frame.end(), message.begin(), message.end());
    return SendAll(fd, frame.data(), frame.size());
}

// Reads exactly n bytes, giving up when the server stops; false on end or error.
bool ReadAll(int fd, uint8_t* p, size_t n, const std::atomic<bool>& bStop) {
    while (n > 0) {
        pollfd pfd{fd, POLLIN, 0};
        if (bStop.load()) {
            return false;
        }
        if (poll(&pfd, 1, kPollMs) <= 0) {
            continue;
        }
        const ssize_t got = recv(fd, p, n, 0);
        // The module writes a frame's length and its message apart; acknowledging at once keeps
        // its second write from waiting out the delayed acknowledgement.
        const int nOn = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &nOn, sizeof nOn);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        p += got;
        n -= size_t(got);
    }
    return true;
}

// The answer to a control request: the request's header with the command + 1, then the data.
std::vector<uint8_t> ControlAnswer(const std::vector<uint8_t>& request, uint16_t wApplId,
                                   const std::vector<uint8_t>& data) {
    // Reserved whole: gcc 12 at -O3 wrongly sees the insert below write past a vector filled to capacity.
    std::vector<uint8_t> answer;
    answer.reserve(8 + data.size());
    answer.assign(request.begin(), request.begin() + 8);
    answer[2] = uint8_t(wApplId);
    answer[3] = uint8_t(wApplId >> 8);
    answer[4] = uint8_t(request[4] + 1);
    answer.insert(answer.end(), data.begin(), data.end());
    const size_t n = answer.size();
    answer[0] = uint8_t(n);
    answer[1] = uint8_t(n >> 8);
    return answer;
}

}  // namespace

CSimRemoteCapiServer::CSimRemoteCapiServer(std::string strHost, uint16_t wPort, int nSystemType, uint32_t dwSeed)
    : m_strHost(std::move(strHost)), m_wPort(wPort), m_system(m_controller, nSystemType, dwSeed) {
    // Called under m_mutex from a connection's thread: every thread sees the flag within a poll and
    // ends, closing its connection and, for the accept thread, the listening socket.
    m_system.vanish = [this] { m_bStop.store(true); };
}

CSimRemoteCapiServer::~CSimRemoteCapiServer() { Stop(); }

bool CSimRemoteCapiServer::Start(std::string& strError) {
    if (m_wPort == 0 || m_wPort >= 32768) {
        strError = "the port must lie below 32768";
        return false;
    }
    m_listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int nOn = 1;
    setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &nOn, sizeof nOn);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_wPort);
    if (inet_pton(AF_INET, m_strHost.c_str(), &address.sin_addr) != 1 ||
        bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(m_listenFd, 8) != 0) {
        strError = "cannot listen on " + m_strHost + ":" + std::to_string(m_wPort) + ": " + std::strerror(errno);
        close(m_listenFd);
        m_listenFd = -1;
        return false;
    }
    m_acceptThread = std::thread([this] { AcceptLoop(); });
    return true;
}

void CSimRemoteCapiServer::Stop() {
    m_bStop.store(true);
    if (m_acceptThread.joinable()) {
        m_acceptThread.join();
    }
    std::lock_guard<std::mutex> guard(m_threadsMutex);
    for (std::thread& thread : m_connThreads) {
        thread.join();
    }
    m_connThreads.clear();
}

void CSimRemoteCapiServer::AcceptLoop() {
    while (!m_bStop.load()) {
        pollfd pfd{m_listenFd, POLLIN, 0};
        if (poll(&pfd, 1, kPollMs) <= 0) {
            continue;
        }
        const int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        const int nOn = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &nOn, sizeof nOn);
        std::lock_guard<std::mutex> guard(m_threadsMutex);
        m_connThreads.emplace_back([this, fd] { Serve(fd); });
    }
    // A server that stopped takes no more calls: a connect is refused, not left waiting.
    close(m_listenFd);
    m_listenFd = -1;
}

void CSimRemoteCapiServer::Serve(int fd) {
    for (;;) {
        uint8_t abLength[2];
        if (!ReadAll(fd, abLength, 2, m_bStop)) {
            break;
        }
        const size_t nLength = size_t(abLength[0] << 8 | abLength[1]);
        if (nLength < 2 + 8) {
            break;
        }
        std::vector<uint8_t> message(nLength - 2);
        if (!ReadAll(fd, message.data(), message.size(), m_bStop) || !Handle(fd, message)) {
            break;
        }
    }
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_applFd == fd) {
        m_applFd = -1;
    }
    close(fd);
}

bool CSimRemoteCapiServer::Handle(int fd, const std::vector<uint8_t>& message) {
    const uint8_t byCommand = message[4];
    if (message[5] == kSubControl) {
        std::vector<uint8_t> data;
        switch (byCommand) {
            case kCmdRegister: {
                std::lock_guard<std::mutex> guard(m_mutex);
                m_applFd = fd;
                data = {0, 0};
                return SendFrame(fd, ControlAnswer(message, kApplId, data));
            }
            case kCmdRelease:
                return SendFrame(fd, ControlAnswer(message, kApplId, {0, 0}));
            case kCmdManufacturer:
                data.assign(65, 0);
                std::memcpy(data.data() + 1, "TKX simulated controller", 24);
                break;
            case kCmdVersion:
                data = {0, 2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
                break;
            case kCmdSerial:
                data.assign(9, 0);
                std::memcpy(data.data() + 1, "0000001", 7);
                break;
            case kCmdProfile: {
                // The controller asked for follows the header as a 2-byte number; 0 asks how many there are.
                const unsigned nController = message.size() >= 10 ? unsigned(message[8] | message[9] << 8) : 0;
                data.assign(2 + 64, 0);
                std::lock_guard<std::mutex> guard(m_mutex);
                data[2] = uint8_t(m_controller.Controllers());
                if (nController != 0) {
                    data[4] = uint8_t(m_controller.BChannels());
                }
                break;
            }
            default:
                data = {0x01, 0x11};  // unknown: an error word
                break;
        }
        return SendFrame(fd, ControlAnswer(message, kApplId, data));
    }

    std::lock_guard<std::mutex> guard(m_mutex);
    m_controller.Put(message);
    if (m_bStop.load()) {
        return false;  // the server went away with this message
    }
    const int applFd = m_applFd >= 0 ? m_applFd : fd;
    while (std::optional<SimBytes> out = m_controller.Get()) {
        if (!SendFrame(applFd, *out)) {
            return applFd != fd;
        }
    }
    return true;
}
