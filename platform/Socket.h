// A TCP stream socket over POSIX sockets, standing in for the class library's blocking socket.
//
// The descriptor is non-blocking underneath; the calls that wait (connect, a whole send, a receive
// that waits for bytes) wait in poll() and are bounded twice: by a deadline on the process clock,
// and by Cancel(), which any thread may call to end a wait in progress (the close of a link whose
// request has hung). Sends use MSG_NOSIGNAL, so a peer that has gone never raises SIGPIPE.
// Addresses are dotted IPv4 text; no name is ever looked up.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/Clock.h"

enum class SocketStatus {
    Done,        // the call did what it was asked (nBytes tells how much)
    WouldBlock,  // a call that never waits found nothing to do
    TimedOut,    // the deadline came first
    Cancelled,   // Cancel() ended the wait
    Closed,      // the peer closed the connection (end of stream, reset, broken pipe)
    Failed,      // any other error (nError)
};

struct SocketResult {
    SocketStatus eStatus = SocketStatus::Failed;
    int nError = 0;  // errno of a failure, 0 otherwise
    int nBytes = 0;  // bytes moved, also when the call ended early
    bool Ok() const { return eStatus == SocketStatus::Done; }
};

// "Connection refused", "timed out", ... of a result, for trace lines.
std::string DescribeSocketResult(const SocketResult& result);

class CSocket {
public:
    CSocket();
    ~CSocket();
    CSocket(const CSocket&) = delete;
    CSocket& operator=(const CSocket&) = delete;

    // Makes a fresh stream socket (closing one that is open) and clears an earlier cancel.
    bool Create(int& nError);
    bool IsOpen() const { return m_fd >= 0; }
    void Close();

    // Connects to host:port (dotted IPv4 text), waiting at most until deadline.
    SocketResult Connect(const std::string& strHost, int nPort, Clock::TimePoint deadline);
    // Sends all nCount bytes, waiting for room as long as needed up to deadline; nBytes tells how
    // many went out, also when the send ended early.
    SocketResult Send(const uint8_t* pBytes, int nCount, Clock::TimePoint deadline);
    // Takes up to nCount bytes that have arrived, without waiting (WouldBlock when none have).
    SocketResult Receive(uint8_t* pBuffer, int nCount);
    // As Receive, but waits up to deadline for the first byte.
    SocketResult ReceiveWait(uint8_t* pBuffer, int nCount, Clock::TimePoint deadline);

    // Any thread: ends the wait in progress and every later one with Cancelled, until the next
    // Create. Safe to call at any time while the object lives.
    void Cancel();

    // For a thread that multiplexes the socket with other descriptors in its own poll().
    int Descriptor() const { return m_fd; }

private:
    // Waits until the descriptor reports one of nEvents, the deadline passes or a cancel comes.
    // Done when the descriptor is ready.
    SocketStatus WaitFor(short nEvents, Clock::TimePoint deadline);

    int m_fd = -1;
    int m_cancelFd = -1;  // an eventfd, alive as long as the object, so Cancel never races Close
    std::atomic<bool> m_bCancelled{false};
};
