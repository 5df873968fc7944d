#include "transfer/FastPathProgress.h"

#include "links/JobState.h"
#include "links/StatusLog.h"
#include "platform/FrontEnd.h"
#include "transfer/ZmodemSession.h"

void BeginFastDataSend(CZmodemSession& session, const FastSendReport& report, const char* szLink, uint32_t dwRange) {
    if (report.bSizeLine) {
        MonitorPrintf("%s_FASTDataSend : filesize : %u bytes", szLink, dwRange);
    }
    session.SetProgressRange(dwRange);
    session.MarkDataStart();
    session.ShowStatusf("  Send File Data - %s", szLink);
    if (report.bStartLine) {
        WriteTraceLinef("-----Start %s_FASTDataSend()", szLink);
    }
}

void CountSentPiece(CZmodemSession& session, const FastSendReport& report, const char* szLink, uint32_t nData,
                    uint32_t dwSendTotal) {
    ZmodemState& zs = session.State();
    WriteTraceLinef("%s Data Send %ld Byte", szLink, static_cast<long>(dwSendTotal));
    zs.lTxFileOffset += nData;
    zs.dwBytes += nData;
    zs.dwTotalBytes += nData;
    g_dwCurrentBytes.store(zs.lTxFileOffset);
    session.ShowTried(dwSendTotal);
    session.ShowCps();
    session.ShowEstimatedTime();
    if (report.bShowTransmitted) {
        // Data bytes, like the file position: the figure ends at the file's size, whatever the
        // link adds around the data.
        session.ShowTransmitted(zs.lTxFileOffset);
    }
}

uint32_t BeginFastDataReceive(CZmodemSession& session, const char* szLink) {
    ZmodemState& zs = session.State();
    const uint32_t dwSize = m_dwDBSize.load();
    session.ShowFileName(zs.szFileName);
    zs.dwRxFileSize = dwSize;
    session.ShowFileSize(dwSize);
    session.SetProgressRange(dwSize);
    zs.dwFileSize = dwSize;
    session.ShowStatusf("  Receive File Data - %s", szLink);
    session.MarkDataStart();
    MonitorPrintf("-----Start %s_FASTDataReceive()", szLink);
    return dwSize;
}

void CountReceivedPiece(CZmodemSession& session, uint32_t nData) {
    ZmodemState& zs = session.State();
    zs.lRxFileOffset += nData;
    zs.dwBytes += nData;
    zs.dwTotalBytes += nData;
    ++zs.nSubPacket;
    session.ShowCps();
    session.ShowTried(zs.dwTotalBytes);
    session.ShowTransmitted(zs.lRxFileOffset);
}

void ShowFastDataPercent(uint32_t dwPosition, uint32_t dwRange) {
    FrontEndNotification progress(NotificationKind::TransferProgress);
    progress.nCurrent = dwPosition;
    progress.nTotal = dwRange;
    GetFrontEnd().Notify(std::move(progress));
}
