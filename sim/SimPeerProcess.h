// One run of an lrzsz program (rz or sz) as the system's ZMODEM peer: started in a folder of its own
// with its stdin and stdout on one end of a socket pair, whose other end the system relays.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "sim/SimConfig.h"

class CSimPeerProcess {
public:
    CSimPeerProcess() = default;
    // Kills and reaps a peer that still runs.
    ~CSimPeerProcess();
    CSimPeerProcess(const CSimPeerProcess&) = delete;
    CSimPeerProcess& operator=(const CSimPeerProcess&) = delete;

    // Starts argv[0] (looked up in PATH, no shell) in strDirectory. Its stderr goes to /dev/null unless
    // bDiagnostics. False with the reason in strError.
    bool Start(const std::vector<std::string>& argv, const std::string& strDirectory, bool bDiagnostics,
               std::string& strError);
    // The system's end of the socket pair (non-blocking), or -1.
    int Fd() const { return m_fd; }
    void CloseFd();
    void Kill();
    // Waits at most timeout for the peer to end; true when it has, with its exit status in nStatus
    // (-1 when a signal ended it).
    bool WaitExit(SimMilliseconds timeout, int& nStatus);
    bool IsRunning() const { return m_pid > 0; }

private:
    pid_t m_pid = -1;
    int m_fd = -1;
};
