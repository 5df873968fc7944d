#include "sim/SimPtyLine.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

CSimPtyLine::CSimPtyLine(const SimConfig& config)
    : m_zmodem(config.strScratchDir, config.peerTimeLimit, config.senderStartPause, config.bPeerDiagnostics) {}

bool CSimPtyLine::Open(std::string& strError) {
    const int fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        strError = std::string("posix_openpt: ") + std::strerror(errno);
        return false;
    }
    m_pMaster = std::make_unique<CSimStream>(fd);
    char szName[128];
    termios settings{};
    if (::grantpt(fd) != 0 || ::unlockpt(fd) != 0 || ::ptsname_r(fd, szName, sizeof szName) != 0 ||
        ::tcgetattr(fd, &settings) != 0) {
        strError = std::string("cannot set up the pty: ") + std::strerror(errno);
        m_pMaster.reset();
        return false;
    }
    // Settings made on the master apply to the slave's side: raw bytes, no echo, no line editing.
    ::cfmakeraw(&settings);
    if (::tcsetattr(fd, TCSANOW, &settings) != 0) {
        strError = std::string("cannot make the pty raw: ") + std::strerror(errno);
        m_pMaster.reset();
        return false;
    }
    m_strSlavePath = szName;
    return true;
}

bool CSimPtyLine::IsHungUp() const {
    pollfd poller{m_pMaster->Fd(), POLLIN, 0};
    return ::poll(&poller, 1, 0) > 0 && (poller.revents & POLLHUP) != 0;
}

CSimStream* CSimPtyLine::WaitForPeer(SimMilliseconds timeout) {
    if (!m_pMaster || !m_pMaster->IsOpen()) {
        std::this_thread::sleep_for(timeout);
        return nullptr;
    }
    if (m_bHungUp) {
        // A hang-up wakes every poll at once, so the wait for the slave's next opening is in steps.
        const auto tDeadline = std::chrono::steady_clock::now() + timeout;
        while (IsHungUp()) {
            if (std::chrono::steady_clock::now() >= tDeadline) {
                return nullptr;
            }
            std::this_thread::sleep_for(SimMilliseconds(10));
        }
        m_bHungUp = false;
    }
    return m_pMaster.get();
}

void CSimPtyLine::DiscardStaleOutput() {
    // What the system wrote that the PC never read would wait in the pty for the next job; only the
    // slave's side can flush it.
    const int fd = ::open(m_strSlavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::tcflush(fd, TCIFLUSH);
        ::close(fd);
    }
}

void CSimPtyLine::EndJob(SimSessionEnd eEnd) {
    if (eEnd == SimSessionEnd::LineClosedByPc && m_pMaster && m_pMaster->IsOpen()) {
        DiscardStaleOutput();
        m_bHungUp = true;
    }
}

void CSimPtyLine::Drop() {
    if (m_pMaster) {
        m_pMaster->Close();
    }
}
