#include "links/SerialWatchThread.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "links/JobState.h"
#include "links/Numbering.h"
#include "platform/ProfileKeys.h"

CEvent g_evWatchInput(CEvent::Reset::Auto, false);
CEvent g_evReceiveQueueRoom(CEvent::Reset::Auto, false);

int ReadComInput(CSerialPort* pPort, uint8_t* pBuffer, int nCount) {
    if (pPort == nullptr || !pPort->IsOpen()) {
        return 0;
    }
    return pPort->Read(pBuffer, nCount);
}

int SerialWatchThreadProc(CSerialPort* pPort, CEvent& evReady) {
    const bool bModem = ReadProfileInt(kProfConnectionType) == CONN_MODEM;
    if (pPort == nullptr || !pPort->IsOpen()) {
        return 1;
    }
    g_ReceiveQueue.Clear();
    evReady.Set();

    auto pBuffer = std::make_unique<uint8_t[]>(kWatchReadPiece);
    while (g_bQueueMode.load()) {
        if (bModem && !g_bCallConnected.load()) {
            break;
        }
        bool bMoved = false;
        for (;;) {
            const int nRoom = std::min(g_ReceiveQueue.GetFreeSpace(), kWatchReadPiece);
            if (nRoom <= 0) {
                break;
            }
            const int nRead = ReadComInput(pPort, pBuffer.get(), nRoom);
            if (nRead <= 0) {
                break;
            }
            g_ReceiveQueue.Write(pBuffer.get(), nRead);
            bMoved = true;
        }
        if (bMoved) {
            g_evWatchInput.Set();
        }
        if (g_ReceiveQueue.GetFreeSpace() == 0) {
            // The reader has not made room yet: the bytes wait in the driver meanwhile.
            g_evReceiveQueueRoom.WaitFor(kWatchPollInterval);
        } else {
            pPort->WaitForInput(kWatchPollInterval);
        }
    }
    return 0;
}

CSerialWatchThread::~CSerialWatchThread() {
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void CSerialWatchThread::Start(CSerialPort& port) {
    m_thread = std::thread([this, &port] {
        m_dwThreadId.store(static_cast<unsigned long>(syscall(SYS_gettid)));
        const int nExitCode = SerialWatchThreadProc(&port, m_evReady);
        m_nExitCode.store(nExitCode);
        m_bEnded.store(true);
        m_evReady.Set();
        m_evEnded.Set();
    });
    m_evReady.Wait();
}

bool CSerialWatchThread::WaitForEnd(Milliseconds timeout) {
    if (!m_evEnded.WaitFor(timeout)) {
        return false;
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
    return true;
}
