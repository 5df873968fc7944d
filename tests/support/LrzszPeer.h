// An lrzsz program (rz or sz) as the independent ZMODEM peer of a test: started on a terminal
// descriptor as its stdin and stdout, in a directory of the test's own, with its stderr kept in a
// file for the test's messages. Every run has a time limit: a peer that has not ended by then is
// killed, and the test fails instead of hanging.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

class CLrzszPeer {
public:
    CLrzszPeer() = default;
    // Kills a peer that still runs.
    ~CLrzszPeer();
    CLrzszPeer(const CLrzszPeer&) = delete;
    CLrzszPeer& operator=(const CLrzszPeer&) = delete;

    // Runs /usr/bin/<argv[0]> with the arguments in directory dir on descriptor fd.
    bool Start(const std::vector<std::string>& argv, const std::filesystem::path& dir, int fd);
    // Waits for the peer's end, at most timeoutMs of real time. True when it ended; its exit status
    // (the code, or 128 + the signal) goes to nStatus. On a time-out the peer is killed.
    bool WaitForExit(int timeoutMs, int& nStatus);
    // Without waiting: true when the peer has ended (its status in nStatus).
    bool TryWait(int& nStatus);
    void Kill();
    bool Running() const { return m_pid > 0; }
    // What the peer wrote to stderr.
    std::string Stderr() const;
    // Resource use of the ended (or killed) peer (user + system seconds).
    double CpuSeconds() const { return m_dCpuSeconds; }

private:
    pid_t m_pid = -1;
    std::filesystem::path m_stderrPath;
    double m_dCpuSeconds = 0;
};

// True when rz and sz are installed where the tests look for them.
bool LrzszAvailable();
