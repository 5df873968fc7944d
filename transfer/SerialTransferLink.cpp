#include "transfer/SerialTransferLink.h"

#include "links/JobState.h"
#include "links/SerialWatchThread.h"

namespace {
constexpr int kDropPiece = 20480;  // what one look at the port reads out when input is dropped
}

CSerialTransferLink::CSerialTransferLink(CSerialPort& port, bool bModem) : m_port(port), m_bModem(bModem) {}

bool CSerialTransferLink::CallDown() const { return m_bModem && !g_bCallConnected.load(); }

int CSerialTransferLink::Write(const uint8_t* pBytes, int nCount) {
    if (CallDown() || !m_port.IsOpen()) {
        return 0;
    }
    return m_port.Write(pBytes, nCount) ? 1 : 0;
}

int CSerialTransferLink::Read(uint8_t* pBuffer, int nCount) {
    if (CallDown()) {
        return 0;
    }
    if (g_bQueueMode.load()) {
        const int nRead = g_ReceiveQueue.Read(pBuffer, nCount);
        if (nRead > 0) {
            g_evReceiveQueueRoom.Set();
        }
        return nRead;
    }
    return m_port.Read(pBuffer, nCount);
}

int CSerialTransferLink::PendingInput() {
    if (g_bQueueMode.load()) {
        return g_ReceiveQueue.GetCount();
    }
    return m_port.PendingInput();
}

void CSerialTransferLink::WaitForInput(Milliseconds timeout) {
    if (g_bQueueMode.load()) {
        if (g_ReceiveQueue.IsEmpty()) {
            g_evWatchInput.WaitFor(timeout);
        }
        return;
    }
    m_port.WaitForInput(timeout);
}

int CSerialTransferLink::DropInput() {
    if (g_bQueueMode.load()) {
        g_ReceiveQueue.Clear();
        return -1;
    }
    uint8_t abDropped[kDropPiece];
    const int nRead = m_port.Read(abDropped, kDropPiece);
    m_port.PurgeRx();
    return nRead;
}

void CSerialTransferLink::DropOutput() { m_port.PurgeTx(); }

bool CSerialTransferLink::IsLost() { return CallDown(); }

int CSerialTransferLink::HeaderHuntLimit() const {
    const int nBaudIndex = g_nBaudIndex.load();
    return HeaderHuntLimitAt(nBaudIndex >= 0 && nBaudIndex < kBaudRateCount ? g_anBaudRate[nBaudIndex]
                                                                            : kFastestLineRate);
}
