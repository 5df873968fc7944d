#include "sim/SimTcpDataPath.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "sim/SimStream.h"

namespace {

// How long the system waits for the PC's data connection, and for any byte (or the close) on it.
constexpr SimMilliseconds kAcceptLimit{20000};
constexpr SimMilliseconds kIdleLimit{20000};
constexpr SimMilliseconds kPollSlice{50};
constexpr size_t kPiece = 65536;

using SteadyTime = std::chrono::steady_clock;

// Where a scripted fault makes the system stop moving bytes: the byte count, or 0 for none.
uint64_t FaultPoint(SimFault eFault, const SimTransferPlan& plan) {
    if (plan.eFault == SimLineFault::DropLine) {
        return std::max<uint64_t>(plan.qwFaultAfter, 1);
    }
    if (eFault == SimFault::DataClosedEarly) {
        // An image's size is not known ahead: the plan says where half-way is.
        return plan.bAnySize ? std::max<uint64_t>(plan.qwFaultAfter, 1) : std::max<uint32_t>(plan.dwBlockSize / 2, 1);
    }
    if (eFault == SimFault::DataClosedAfterLast && !plan.bAnySize) {
        return plan.dwBlockSize;
    }
    return 0;
}

bool Stopping(const SimTransferPlan& plan) { return plan.pStop != nullptr && plan.pStop->load(); }

// Waits for nEvents on fd in slices; false when the time limit passed or the system stops.
bool WaitFor(int fd, short nEvents, const SimTransferPlan& plan, SteadyTime::time_point tLimit) {
    while (!Stopping(plan) && SteadyTime::now() < tLimit) {
        pollfd poller{fd, nEvents, 0};
        const int nReady = ::poll(&poller, 1, static_cast<int>(kPollSlice.count()));
        if (nReady > 0) {
            return true;
        }
        if (nReady < 0 && errno != EINTR) {
            return false;
        }
    }
    return false;
}

// What a scripted fault did when it struck at its point.
void StrikeFault(SimFault eFault, const SimTransferPlan& plan, SimTransferOutcome& outcome) {
    if (plan.eFault == SimLineFault::DropLine) {
        plan.dropLine();
        outcome.bLineDown = true;
        outcome.strOutcome = "the control connection was closed part-way";
    } else if (eFault == SimFault::DataClosedEarly) {
        outcome.strOutcome = "the data connection was closed half-way";
    } else {
        outcome.strOutcome = "the data connection was closed after the last byte";
    }
}

// Takes what the PC still sends until it closes the data connection (or stands still).
void DrainUntilPcCloses(int fd, const SimTransferPlan& plan, SimTransferOutcome& outcome) {
    uint8_t abDrain[256];
    while (WaitFor(fd, POLLIN, plan, SteadyTime::now() + kIdleLimit)) {
        const ssize_t nRead = ::recv(fd, abDrain, sizeof abDrain, 0);
        if (nRead <= 0) {
            break;
        }
        outcome.qwBytesFromPc += static_cast<uint64_t>(nRead);
    }
}

}  // namespace

bool SimHasFastPath(int nSystemType, const std::string& strVersion) {
    if (nSystemType >= 3 && nSystemType <= 6) {
        return true;
    }
    if (nSystemType < 0 || nSystemType > 2) {
        return false;
    }
    const char cSize = strVersion.size() > 6 ? strVersion[6] : '\0';
    return cSize != '1' && cSize != '2' && cSize != 'A' && cSize != 'B';
}

CSimTcpDataPath::CSimTcpDataPath(const SimConfig& config)
    : m_config(config),
      m_bFastPath(SimHasFastPath(config.nSystemType, SimVersionText(config))),
      m_zmodem(config.strScratchDir, config.peerTimeLimit, config.senderStartPause, config.bPeerDiagnostics) {}

CSimTcpDataPath::~CSimTcpDataPath() {
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
    }
}

bool CSimTcpDataPath::Listen(const std::string& strHost, int nPort, std::string& strError) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(nPort));
    ::inet_pton(AF_INET, strHost.c_str(), &address.sin_addr);
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int nOne = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &nOne, sizeof nOne);
    if (m_config.eFault == SimFault::DataClosedEarly) {
        // A small receive window keeps the rest of the block unacknowledged at the PC when the
        // connection closes half-way; otherwise the kernel would have taken (and acknowledged) it
        // all, and the PC's send would end as an ordinary one.
        const int nSmallWindow = 4096;
        ::setsockopt(m_listenFd, SOL_SOCKET, SO_RCVBUF, &nSmallWindow, sizeof nSmallWindow);
    }
    if (::bind(m_listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listenFd, 4) != 0) {
        strError = strHost + ":" + std::to_string(nPort) + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

int CSimTcpDataPath::AcceptDataConnection(CSimStream& link, const SimTransferPlan& plan, std::string& strOutcome) {
    // A PC that gave the step up goes on on the control connection (its next request, or its
    // close) instead of connecting: the step ends there, and the session reads what came.
    const SteadyTime::time_point tLimit = SteadyTime::now() + kAcceptLimit;
    for (;;) {
        if (Stopping(plan) || SteadyTime::now() >= tLimit) {
            strOutcome = Stopping(plan) ? "the system was stopped" : "no data connection came";
            return -1;
        }
        pollfd pollers[2] = {{m_listenFd, POLLIN, 0}, {link.Fd(), POLLIN, 0}};
        const int nReady = ::poll(pollers, 2, static_cast<int>(kPollSlice.count()));
        if (nReady < 0 && errno != EINTR) {
            strOutcome = std::string("poll: ") + std::strerror(errno);
            return -1;
        }
        if (nReady > 0 && (pollers[0].revents & POLLIN) != 0) {
            break;
        }
        if (nReady > 0 && pollers[1].revents != 0) {
            strOutcome = "the PC went on on the control connection without a data connection";
            return -1;
        }
    }
    const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
        strOutcome = std::string("accept: ") + std::strerror(errno);
    }
    return fd;
}

SimTransferOutcome CSimTcpDataPath::ReceiveBlock(CSimStream& link, const SimTransferPlan& plan) {
    if (!m_bFastPath) {
        return m_zmodem.ReceiveBlock(link, plan);
    }
    SimTransferOutcome outcome;
    const int fd = AcceptDataConnection(link, plan, outcome.strOutcome);
    if (fd < 0) {
        return outcome;
    }
    // Everything the PC sends until it closes; the first block-size bytes are the block.
    const uint64_t qwFaultPoint = FaultPoint(m_config.eFault, plan);
    std::vector<uint8_t> abPiece(kPiece);
    bool bStruck = false;
    for (;;) {
        if (qwFaultPoint != 0 && outcome.qwBytesFromPc >= qwFaultPoint) {
            StrikeFault(m_config.eFault, plan, outcome);
            bStruck = true;
            if (outcome.bLineDown) {
                // Only the control connection went: the data connection stays until the PC gives it up.
                DrainUntilPcCloses(fd, plan, outcome);
            }
            break;
        }
        if (!WaitFor(fd, POLLIN, plan, SteadyTime::now() + kIdleLimit)) {
            outcome.strOutcome = Stopping(plan) ? "the system was stopped" : "the PC stood still on the data connection";
            break;
        }
        size_t nWant = abPiece.size();
        if (qwFaultPoint != 0) {
            nWant = std::min<uint64_t>(nWant, qwFaultPoint - outcome.qwBytesFromPc);
        }
        const ssize_t nRead = ::recv(fd, abPiece.data(), nWant, 0);
        if (nRead <= 0) {
            outcome.strOutcome = nRead == 0 ? "the PC closed the data connection" : std::strerror(errno);
            break;
        }
        const std::span<const uint8_t> abBytes(abPiece.data(), static_cast<size_t>(nRead));
        if (plan.onBytesFromPc) {
            plan.onBytesFromPc(abBytes);
        }
        const size_t nForBlock = std::min<size_t>(abBytes.size(), plan.dwBlockSize - outcome.abBlock.size());
        outcome.abBlock.insert(outcome.abBlock.end(), abBytes.begin(), abBytes.begin() + static_cast<long>(nForBlock));
        outcome.qwBytesFromPc += static_cast<uint64_t>(nRead);
    }
    ::close(fd);
    const bool bFaultBroke = bStruck && m_config.eFault != SimFault::DataClosedAfterLast;
    outcome.bCompleted = !bFaultBroke && (plan.bAnySize ? !outcome.abBlock.empty() && !bStruck
                                                        : outcome.abBlock.size() == plan.dwBlockSize);
    if (!outcome.bCompleted) {
        outcome.abBlock.clear();
    }
    return outcome;
}

SimTransferOutcome CSimTcpDataPath::SendBlock(CSimStream& link, std::span<const uint8_t> abBlock,
                                              const SimTransferPlan& plan) {
    if (!m_bFastPath) {
        return m_zmodem.SendBlock(link, abBlock, plan);
    }
    SimTransferOutcome outcome;
    const int fd = AcceptDataConnection(link, plan, outcome.strOutcome);
    if (fd < 0) {
        return outcome;
    }
    const uint64_t qwFaultPoint = FaultPoint(m_config.eFault, plan);
    const uint64_t qwSendEnd = qwFaultPoint != 0 ? std::min<uint64_t>(qwFaultPoint, abBlock.size()) : abBlock.size();
    bool bSent = true;
    while (outcome.qwBytesToPc < qwSendEnd) {
        if (!WaitFor(fd, POLLOUT, plan, SteadyTime::now() + kIdleLimit)) {
            outcome.strOutcome = Stopping(plan) ? "the system was stopped" : "the PC stopped taking the block";
            bSent = false;
            break;
        }
        const size_t nWant = std::min<uint64_t>(kPiece, qwSendEnd - outcome.qwBytesToPc);
        const ssize_t nSent = ::send(fd, abBlock.data() + outcome.qwBytesToPc, nWant, MSG_NOSIGNAL);
        if (nSent <= 0) {
            outcome.strOutcome = std::string("send: ") + std::strerror(errno);
            bSent = false;
            break;
        }
        outcome.qwBytesToPc += static_cast<uint64_t>(nSent);
    }
    if (bSent && qwFaultPoint != 0) {
        StrikeFault(m_config.eFault, plan, outcome);
        if (outcome.bLineDown) {
            // Only the control connection went: the data connection stays until the PC gives it up.
            DrainUntilPcCloses(fd, plan, outcome);
        }
        outcome.bCompleted = m_config.eFault == SimFault::DataClosedAfterLast && outcome.qwBytesToPc == abBlock.size();
    } else if (bSent) {
        // The block is out: the PC closes the connection once it has taken it.
        DrainUntilPcCloses(fd, plan, outcome);
        outcome.bCompleted = true;
        outcome.strOutcome = "the PC closed the data connection";
    }
    ::close(fd);
    return outcome;
}
