#include "transfer/UsbTransferLink.h"

#include <algorithm>
#include <vector>

#include "links/JobState.h"
#include "links/StatusLog.h"
#include "transfer/UsbFastPath.h"

namespace {

constexpr Milliseconds kPollSlice{5};

}  // namespace

int CUsbTransferLink::Write(const uint8_t* pBytes, int nCount) {
    for (int nDone = 0; nDone < nCount;) {
        const int nPiece = std::min(kUsbZmodemPiece, nCount - nDone);
        if (usbdrv::Write(m_hDevice, pBytes + nDone, nPiece) != nPiece) {
            return 0;
        }
        nDone += nPiece;
    }
    return 1;
}

bool CUsbTransferLink::Gather() {
    std::vector<uint8_t> abTransfer(kUsbMaxTransfer);
    // One round of what the driver holds, so that a device that keeps sending never holds the
    // reader here: only transfers that pile up unread can overrun the pending bytes.
    for (int nTaken = 0; nTaken < kUsbMaxQueued; ++nTaken) {
        const int nRead = usbdrv::Read(m_hDevice, abTransfer.data(), kUsbMaxTransfer);
        if (nRead == 0) {
            return true;
        }
        if (nRead < 0 || nRead > kUsbMaxTransfer) {
            return false;
        }
        if (m_pending.size() + static_cast<size_t>(nRead) > static_cast<size_t>(kUsbMaxPending)) {
            WriteTraceLinef("USB device sent more than %d bytes ahead of the reads: treated as removed", kUsbMaxPending);
            g_bUsbDetached.store(true);
            return false;
        }
        m_pending.insert(m_pending.end(), abTransfer.begin(), abTransfer.begin() + nRead);
    }
    return true;
}

int CUsbTransferLink::Read(uint8_t* pBuffer, int nCount) {
    if (m_pending.empty()) {
        Gather();
    }
    const int nTaken = std::min(nCount, static_cast<int>(m_pending.size()));
    std::copy_n(m_pending.begin(), nTaken, pBuffer);
    m_pending.erase(m_pending.begin(), m_pending.begin() + nTaken);
    return nTaken;
}

int CUsbTransferLink::PendingInput() {
    Gather();
    return static_cast<int>(m_pending.size());
}

void CUsbTransferLink::WaitForInput(Milliseconds timeout) {
    const Clock::TimePoint tEnd = ClockNow() + timeout;
    while (PendingInput() == 0 && !IsLost() && ClockNow() < tEnd) {
        ClockSleep(std::min(kPollSlice, std::chrono::duration_cast<Milliseconds>(tEnd - ClockNow())));
    }
}

int CUsbTransferLink::DropInput() {
    Gather();
    const int nDropped = static_cast<int>(m_pending.size());
    m_pending.clear();
    return nDropped;
}

bool CUsbTransferLink::IsLost() { return g_bUsbDetached.load(); }

int CUsbTransferLink::FastDataSend(CZmodemSession& session) { return USB_FASTDataSend(session, m_hDevice); }

int CUsbTransferLink::FastDataReceive(CZmodemSession& session) { return USB_FASTDataReceive(session, m_hDevice); }
