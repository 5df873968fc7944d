#include "tests/support/PtyPair.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

void MakeRaw(int fd) {
    termios tio{};
    if (tcgetattr(fd, &tio) == 0) {
        cfmakeraw(&tio);
        tio.c_cc[VMIN] = 1;
        tio.c_cc[VTIME] = 0;
        tcsetattr(fd, TCSANOW, &tio);
    }
}

// One direction of the relay: bytes read from one master wait here until the other takes them.
struct RelayDirection {
    int nFrom;
    int nTo;
    std::vector<unsigned char> abPending;
    size_t nSent = 0;
    bool bClosed = false;
    std::atomic<long long>* pCount;
};

}  // namespace

CPtyPair::~CPtyPair() {
    CloseSlave();
    CloseMaster();
}

bool CPtyPair::Open() {
    char szName[256] = {};
    if (openpty(&m_nMaster, &m_nSlave, szName, nullptr, nullptr) != 0) {
        return false;
    }
    fcntl(m_nMaster, F_SETFD, FD_CLOEXEC);
    fcntl(m_nSlave, F_SETFD, FD_CLOEXEC);
    fcntl(m_nMaster, F_SETFL, fcntl(m_nMaster, F_GETFL) | O_NONBLOCK);
    MakeRaw(m_nMaster);
    MakeRaw(m_nSlave);
    m_strSlavePath = szName;
    return true;
}

void CPtyPair::CloseSlave() {
    if (m_nSlave >= 0) {
        close(m_nSlave);
        m_nSlave = -1;
    }
}

void CPtyPair::CloseMaster() {
    if (m_nMaster >= 0) {
        close(m_nMaster);
        m_nMaster = -1;
    }
}

CPtyLink::~CPtyLink() {
    m_bStop.store(true);
    if (m_anWake[1] >= 0) {
        const char cWake = 1;
        [[maybe_unused]] const ssize_t nIgnored = write(m_anWake[1], &cWake, 1);
    }
    if (m_relay.joinable()) {
        m_relay.join();
    }
    for (int fd : m_anWake) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

bool CPtyLink::OpenWithoutRelay() {
    if (!m_ours.Open() || !m_peer.Open() || pipe2(m_anWake, O_CLOEXEC | O_NONBLOCK) != 0) {
        return false;
    }
    // Our side opens its slave again by path (as a serial port); the pair's own slave descriptor
    // is not needed for that and would only keep the line up after the port has closed.
    m_ours.CloseSlave();
    return true;
}

bool CPtyLink::Open() {
    if (!OpenWithoutRelay()) {
        return false;
    }
    m_relay = std::thread([this] { Relay(); });
    return true;
}

void CPtyLink::RunRelayForever() {
    for (;;) {
        Relay();
        usleep(1000);
    }
}

void CPtyLink::Relay() {
    RelayDirection directions[2] = {
        {m_ours.MasterFd(), m_peer.MasterFd(), std::vector<unsigned char>(), 0, false, &m_nToPeer},
        {m_peer.MasterFd(), m_ours.MasterFd(), std::vector<unsigned char>(), 0, false, &m_nFromPeer},
    };
    unsigned char abBuffer[65536];
    while (!m_bStop.load()) {
        pollfd fds[5];
        int nFds = 0;
        fds[nFds++] = pollfd{m_anWake[0], POLLIN, 0};
        int anIndex[2][2] = {{-1, -1}, {-1, -1}};  // [direction][read, write] -> fds slot
        for (int d = 0; d < 2; ++d) {
            RelayDirection& dir = directions[d];
            if (dir.nSent < dir.abPending.size()) {
                anIndex[d][1] = nFds;
                fds[nFds++] = pollfd{dir.nTo, POLLOUT, 0};
            } else if (!dir.bClosed) {
                anIndex[d][0] = nFds;
                fds[nFds++] = pollfd{dir.nFrom, POLLIN, 0};
            }
        }
        // A closed side is looked at again now and then: a slave that is opened later revives it.
        if (poll(fds, static_cast<nfds_t>(nFds), 20) < 0 && errno != EINTR) {
            return;
        }
        for (int d = 0; d < 2; ++d) {
            RelayDirection& dir = directions[d];
            if (anIndex[d][0] >= 0 && fds[anIndex[d][0]].revents != 0) {
                const ssize_t nRead = read(dir.nFrom, abBuffer, sizeof abBuffer);
                if (nRead > 0) {
                    const long long nStart = dir.pCount->load();
                    const long long nCorrupt = d == 1 ? m_nCorruptAt.load() : -1;
                    if (nCorrupt >= nStart && nCorrupt < nStart + nRead) {
                        abBuffer[nCorrupt - nStart] = static_cast<unsigned char>(~abBuffer[nCorrupt - nStart]);
                    }
                    dir.abPending.assign(abBuffer, abBuffer + nRead);
                    dir.nSent = 0;
                    dir.pCount->fetch_add(nRead);
                } else if (nRead < 0 && errno == EIO) {
                    // The slave is closed for now (no program has it open).
                    usleep(1000);
                }
            }
            if (anIndex[d][1] >= 0 && fds[anIndex[d][1]].revents != 0) {
                const ssize_t nWritten =
                    write(dir.nTo, dir.abPending.data() + dir.nSent, dir.abPending.size() - dir.nSent);
                if (nWritten > 0) {
                    dir.nSent += static_cast<size_t>(nWritten);
                } else if (nWritten < 0 && errno == EIO) {
                    dir.abPending.clear();  // nobody on the other side: the bytes are lost, as on a wire
                    dir.nSent = 0;
                }
            }
        }
    }
}
