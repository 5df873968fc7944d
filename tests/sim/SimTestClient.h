// A tiny PC for the simulated system's tests, written from raw bytes and POSIX calls: it opens the
// pty's slave as a COM port would, writes and reads bytes, and runs lrzsz on the line. Nothing of the
// engine is used, and nothing of the simulated system's own frame code.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using Bytes = std::vector<uint8_t>;
using TestMs = std::chrono::milliseconds;

Bytes BytesOf(const std::string& strText);
std::string Printable(const Bytes& abBytes);
// As Printable, but safe for messages about the text phase and the password: lower-case letters (an
// access word is made of them) and the four data bytes of a PASSWORD_REQ show as "??".
std::string Shown(const Bytes& abBytes);

// Ends the test process when a test runs longer than its limit, so a hung peer never hangs the suite.
class CTestWatchdog {
public:
    explicit CTestWatchdog(TestMs limit);
    ~CTestWatchdog();

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bDone = false;
    std::thread m_thread;
};

// A private folder, removed at the end.
class CTestFolder {
public:
    CTestFolder();
    ~CTestFolder();
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// The PC's side of the serial line.
class CTestPort {
public:
    ~CTestPort();
    // Opens the slave path raw and non-blocking, as a COM port is opened.
    bool Open(const std::string& strPath);
    void Close();
    bool Send(const Bytes& abBytes);
    // Reads until nCount bytes came or the time is up; returns what came.
    Bytes Read(size_t nCount, TestMs timeout);
    // Everything that comes within the time.
    Bytes ReadFor(TestMs duration);
    // Reads until what came ends with abTail, or the time is up.
    Bytes ReadUntilEndsWith(const Bytes& abTail, TestMs timeout);
    // The reads that brought nCount bytes (each read takes what is there), each with when it came.
    struct Piece {
        std::chrono::steady_clock::time_point tCame;
        Bytes abBytes;
    };
    std::vector<Piece> ReadPieces(size_t nCount, TestMs timeout);
    // True when the line hangs up (the system closed its side) within the time.
    bool WaitHangUp(TestMs timeout);
    // Drops whatever waits unread.
    void Flush();

private:
    int m_fd = -1;
};

// An lrzsz program run by the test on the line: its own opening of the slave path is its stdin and
// stdout; it runs in a folder of the test's.
class CTestPeer {
public:
    ~CTestPeer();
    bool Start(const std::string& strSlavePath, const std::vector<std::string>& argv, const std::filesystem::path& folder);
    // The exit status, or -1 when it did not end within the time (it is killed then) or died of a signal.
    int Wait(TestMs timeout);
    void Kill();

private:
    pid_t m_pid = -1;
};

// The frames the tests send and expect, spelled out byte by byte from the packet table.
inline const Bytes kFrameNegoStart{0x02, 0x10, 0x10, 0x03};
inline const Bytes kFramePasswordReqNone{0x02, 0x10, 0x18, 0x00, 0x03};
inline const Bytes kFramePasswordAck{0x02, 0x10, 0x19, 0x03};
inline const Bytes kFramePasswordNack{0x02, 0x10, 0x20, 0x03};
inline const Bytes kFrameVersionReq{0x02, 0x10, 0x14, 0x03};
Bytes FramePasswordReq(const std::string& strPassword);
Bytes FrameServiceReq(uint8_t bService);
Bytes FrameServiceAck(uint8_t bService);
Bytes FrameServiceNack(uint8_t bService);
Bytes FrameVersionInf(const std::string& strVersion);
Bytes FrameDatabaseInf(uint32_t dwAddress, uint32_t dwSize);
Bytes FrameDatabaseRes(uint32_t dwAddress, uint32_t dwSize);
Bytes FrameStartReq(uint8_t bService);
Bytes FrameStartAck(uint8_t bService);
Bytes FrameServiceEndInf(uint8_t bService, uint8_t bRestart);
