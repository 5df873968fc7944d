// The serial watch thread: during a data step of the serial and modem links it moves every byte
// the port receives into g_ReceiveQueue, from which the transfer engine reads. It looks at the port
// at least every 5 ms and ends when the session clears g_bQueueMode (or, on the modem link, when
// the call has dropped). It reads only as many bytes as the queue has room for, so a full queue
// leaves bytes in the driver instead of dropping them.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "platform/Clock.h"
#include "platform/Event.h"
#include "platform/SerialPort.h"

inline constexpr Milliseconds kWatchPollInterval{5};
inline constexpr int kWatchReadPiece = 32768;

// Set (auto-reset) each time the watch thread has put bytes into g_ReceiveQueue, so that a reader
// waiting for input wakes at once instead of at the end of its poll interval.
extern CEvent g_evWatchInput;
// Set (auto-reset) by a reader each time it has taken bytes out of g_ReceiveQueue, so that a watch
// thread waiting for room goes on at once.
extern CEvent g_evReceiveQueueRoom;

// Reads up to nCount bytes that wait at the port; 0 when none wait or there is no port.
int ReadComInput(CSerialPort* pPort, uint8_t* pBuffer, int nCount);

// The thread's body. Sets evReady once it watches; returns 1 at once (without evReady) when the
// port is not open, else 0 when the loop has ended.
int SerialWatchThreadProc(CSerialPort* pPort, CEvent& evReady);

// One run of the watch thread for one data step (its thread and its ready event).
class CSerialWatchThread {
public:
    CSerialWatchThread() = default;
    // Joins a thread that still runs (the session clears g_bQueueMode first).
    ~CSerialWatchThread();
    CSerialWatchThread(const CSerialWatchThread&) = delete;
    CSerialWatchThread& operator=(const CSerialWatchThread&) = delete;

    // Starts the thread on the port and waits until it has signalled ready or has ended.
    void Start(CSerialPort& port);
    // The thread's id as the trace shows it.
    unsigned long ThreadId() const { return m_dwThreadId.load(); }
    bool HasEnded() const { return m_bEnded.load(); }
    // Waits at most timeout for the end; true when the thread has ended.
    bool WaitForEnd(Milliseconds timeout);
    // The exit code once ended (1: it could not watch the port).
    int ExitCode() const { return m_nExitCode.load(); }

private:
    std::thread m_thread;
    CEvent m_evReady{CEvent::Reset::Manual, false};  // ready, or ended
    CEvent m_evEnded{CEvent::Reset::Manual, false};
    std::atomic<bool> m_bEnded{false};
    std::atomic<int> m_nExitCode{0};
    std::atomic<unsigned long> m_dwThreadId{0};
};
