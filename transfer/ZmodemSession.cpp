#include "transfer/ZmodemSession.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "links/JobState.h"
#include "links/StatusLog.h"
#include "platform/Format.h"
#include "transfer/DbFile.h"

std::atomic<int> g_nWaitCount{0};

namespace {
constexpr int kCancelCanCount = 10;  // CAN bytes sent straight after the cancel frames

// The window's number texts, which change with every sub-packet, are built without printf.
// "%ld bytes":
std::string BytesText(long long nBytes) {
    std::string strText;
    AppendDecimal(strText, nBytes);
    strText += " bytes";
    return strText;
}

// Hours, minutes and seconds as "%02d:%02d.%02ld":
std::string DurationText(uint32_t dwSeconds) {
    std::string strText;
    AppendZeroPadded(strText, dwSeconds / 3600, 2);
    strText += ':';
    AppendZeroPadded(strText, dwSeconds / 60 % 60, 2);
    strText += '.';
    AppendZeroPadded(strText, dwSeconds % 60, 2);
    return strText;
}

// Shows the wait cursor, when asked, for the object's lifetime.
class CBusyWhile {
public:
    explicit CBusyWhile(bool bShow) : m_bShown(bShow) { Notify(bShow); }
    ~CBusyWhile() { Notify(false); }
    CBusyWhile(const CBusyWhile&) = delete;
    CBusyWhile& operator=(const CBusyWhile&) = delete;

private:
    void Notify(bool bBusy) const {
        if (m_bShown) {
            FrontEndNotification notification(NotificationKind::TransferBusy);
            notification.nCurrent = bBusy ? 1 : 0;
            GetFrontEnd().Notify(std::move(notification));
        }
    }
    const bool m_bShown;
};

void RaiseWaitCount(int nPoll) {
    int nHighest = g_nWaitCount.load();
    while (nPoll > nHighest && !g_nWaitCount.compare_exchange_weak(nHighest, nPoll)) {
    }
}
}  // namespace

CZmodemSession::CZmodemSession(CTransferLink& link, uint16_t wLinkCode, int nMode, std::string strPath)
    : m_link(link), m_wLinkCode(wLinkCode), m_nMode(nMode), m_strPath(std::move(strPath)), m_tDataStart(ClockNow()) {}

void CZmodemSession::SetBlock(uint32_t dwOffset, uint32_t dwSize) {
    m_dwBlockOffset = dwOffset;
    m_dwBlockSize = dwSize;
}

void CZmodemSession::MarkDataStart() {
    m_tStart = std::time(nullptr);
    m_tDataStart = ClockNow();
}

void CZmodemSession::MarkEnd() { m_tEnd = std::time(nullptr); }

uint32_t CZmodemSession::ElapsedSeconds() const {
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(ClockNow() - m_tDataStart).count();
    return static_cast<uint32_t>(std::max<long long>(elapsed, 0));
}

void CZmodemSession::RequestCancel() {
    m_bCancel.store(true);
    m_evCancel.Set();
}

bool CZmodemSession::PauseUnlessCancelled(Milliseconds timeout) { return m_evCancel.WaitFor(timeout); }

// ---- Link I/O ------------------------------------------------------------------------------------

int CZmodemSession::LinkWrite(const uint8_t* pBytes, int nCount) { return m_link.Write(pBytes, nCount); }

bool CZmodemSession::RefillRxBuffer() {
    const int nRead = m_link.Read(m_abRxBuffer, kRxBufferSize);
    m_nRxHead = 0;
    m_nRxTail = std::max(nRead, 0);
    return m_nRxTail > 0;
}

int CZmodemSession::ReadByteWaiting() {
    if (CancelRequested()) {
        return -1;
    }
    if (RefillRxBuffer()) {
        return m_abRxBuffer[m_nRxHead++];
    }
    // Whatever the trace gathered goes to the file before the wait.
    FlushTraceLines();
    // As many polls as the link allows, kBytePollInterval apart; a cancel ends the wait at once.
    // The wait count takes the index of the poll the link says a byte came at, or the last.
    const int nPolls = m_link.ByteReadPolls();
    const Clock::TimePoint start = ClockNow();
    const Clock::TimePoint deadline = start + kBytePollInterval * nPolls;
    for (;;) {
        if (CancelRequested()) {
            return -1;
        }
        const Clock::TimePoint now = ClockNow();
        if (now >= deadline) {
            RaiseWaitCount(m_link.BytePollIndexAt(std::chrono::duration_cast<Milliseconds>(deadline - start)));
            return -1;
        }
        m_link.WaitForInput(std::min<Milliseconds>(kBytePollInterval,
                                                   std::chrono::duration_cast<Milliseconds>(deadline - now)));
        if (RefillRxBuffer()) {
            RaiseWaitCount(m_link.BytePollIndexAt(std::chrono::duration_cast<Milliseconds>(ClockNow() - start)));
            return m_abRxBuffer[m_nRxHead++];
        }
    }
}

int CZmodemSession::LinkWaitInput() { return (m_nRxTail - m_nRxHead) + std::max(m_link.PendingInput(), 0); }

bool CZmodemSession::IsLinkLost() { return m_link.IsLost(); }

int CZmodemSession::ClearRxBuffer() {
    const int nBuffered = m_nRxTail - m_nRxHead;
    m_nRxHead = 0;
    m_nRxTail = 0;
    const int nDropped = m_link.DropInput();
    if (m_output.bClearedInput && nDropped >= 0 && nDropped + nBuffered > 0) {
        WriteTraceLinef("%d bytes was read and removed in ClearRxBuffer", nDropped + nBuffered);
    }
    return 0;
}

int CZmodemSession::ClearTxBuffer() {
    m_link.DropOutput();
    return 0;
}

int CZmodemSession::CancelTransfer() {
    const CBusyWhile busy(m_output.bBusyWhileCancelling);
    if (m_nMode == kModeSend) {
        for (int nTime = 0; nTime < 2; ++nTime) {
            ShowStatus("  Send ZCAN...");
            SendZCAN();
            g_hDBFile.Close();
        }
    } else {
        ShowStatus("  Send ZABORT...");
        SendZABORT();
    }
    uint8_t abCan[kCancelCanCount];
    std::memset(abCan, CAN, sizeof abCan);
    LinkWrite(abCan, kCancelCanCount);
    g_hDBFile.Close();
    return 0;
}

// ---- Reporting -----------------------------------------------------------------------------------

void CZmodemSession::ShowText(TransferField field, const std::string& strText) {
    FrontEndNotification notification(NotificationKind::TransferText, strText);
    notification.field = field;
    GetFrontEnd().Notify(std::move(notification));
}

void CZmodemSession::ShowStatus(const std::string& strText) {
    ShowText(TransferField::Status, strText);
    WriteTraceLine(strText);
}

void CZmodemSession::ShowStatusf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string strText = FormatTextV(format, args);
    va_end(args);
    ShowStatus(strText);
}

void CZmodemSession::ShowFileName(const std::string& strText) { ShowText(TransferField::FileName, strText); }

void CZmodemSession::ShowFileSize(uint32_t dwSize) {
    ShowText(TransferField::FileSize, BytesText(dwSize));
}

void CZmodemSession::ShowCps() {
    m_nCps = static_cast<int>(m_zs.dwBytes / (ElapsedSeconds() + 1));
    std::string strText;
    AppendDecimal(strText, m_nCps);
    strText += " CPS";
    ShowText(TransferField::Cps, strText);
}

void CZmodemSession::ShowSubPacketLength(int nLength) {
    ShowText(TransferField::SubPacketLength, BytesText(nLength));
}

void CZmodemSession::ShowTried(uint32_t dwBytes) {
    ShowText(TransferField::Tried, BytesText(dwBytes));
}

void CZmodemSession::ShowEstimatedTime() {
    const uint32_t dwRate = m_zs.dwBytes / (ElapsedSeconds() + 1);
    const uint32_t dwSeconds = m_zs.dwFileSize / (dwRate + 1);
    ShowText(TransferField::EstimatedTime, DurationText(dwSeconds));
}

void CZmodemSession::ShowTransmitted(uint32_t dwBytes) {
    FrontEndNotification progress(NotificationKind::TransferProgress);
    progress.nCurrent = dwBytes;
    progress.nTotal = m_dwProgressRange;
    GetFrontEnd().Notify(std::move(progress));
    ShowText(TransferField::Transmitted, BytesText(dwBytes));
    ShowEstimatedTime();
}

void CZmodemSession::ShowRetries(int nRetries, int nTotal) {
    const std::string strText = FormatText("%d/%d", nRetries, nTotal);
    ShowText(TransferField::Retries, strText);
    g_nRetryCount.store(nTotal);
    if (m_output.bRetryCount && nRetries != 0 && nRetries % 10 == 0) {
        WriteTraceLinef("Retry Count = %s", strText.c_str());
    }
}

void CZmodemSession::SetProgressRange(uint32_t dwRange) {
    m_dwProgressRange = dwRange;
    FrontEndNotification progress(NotificationKind::TransferProgress);
    progress.nCurrent = 0;
    progress.nTotal = dwRange;
    GetFrontEnd().Notify(std::move(progress));
}
