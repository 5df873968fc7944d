#include "links/TcpPackets.h"

#include "links/BlockConfirm.h"
#include "links/Frames.h"
#include "links/JobState.h"
#include "links/Negotiation.h"
#include "links/Numbering.h"
#include "links/StatusLog.h"
#include "links/SystemChecks.h"

namespace {

constexpr int kMaxFailedRequests = 6;
constexpr int kMaxPassesWithoutPacket = 21;
constexpr Milliseconds kReadPause{500};

}  // namespace

const CPacketLinkTraits kTcpLinkTraits{
    ": Fail to receive NEGO_START.",
    "..Up/Download Service is being requested",
    " : Up/Download Service was confirmed",
    "Socket was closed",
    "DB Address = 0x%X, DB Size = 0x%X",
    true,
    true,
    TcpDbSizeType,
    kDbFrameRule,
    false,
    true,
    false,
    0,
    nullptr,
    false,
};

int TCP_ReadPacket(CTCPThread& thread, uint8_t* pBuffer, int n, const CPacketLinkTraits& traits) {
    if (pBuffer == nullptr || n < kFrameSizeNoData) {
        return -1;
    }
    int nFailedRequests = 0;
    int nPasses = 0;
    for (;;) {
        if (!TCP_PostAndWait(thread, WM_TCP_RECEIVE)) {
            if (++nFailedRequests >= kMaxFailedRequests) {
                return -1;
            }
            ClockSleep(kReadPause);
            MonitorPrint(".#");
            continue;
        }
        // A front STX that cannot begin a packet (too many bytes behind it, or a frame that never
        // completes) is dropped and the scan starts again, so a packet behind stray bytes is still
        // found in this pass; without one, the read gives up at once.
        int nLength = ExtractFrame(g_abRecvBuffer, pBuffer, n, traits.frameRule);
        bool bResynced = false;
        while (nLength < 0) {
            bResynced = true;
            nLength = ExtractFrame(g_abRecvBuffer, pBuffer, n, traits.frameRule);
        }
        thread.NotifyRoom();
        if (nLength > 0) {
            const std::string strDump = DumpFrameBytes("OnePacket-Received", pBuffer, nLength);
            if (traits.bReceivedDumpIsStatusLine) {
                MonitorPrint(strDump);
            } else {
                WriteTraceLine(strDump);
            }
            return nLength;
        }
        if (bResynced) {
            return -1;
        }
        if (++nPasses >= kMaxPassesWithoutPacket) {
            return -1;
        }
        ClockSleep(kReadPause);
        MonitorPrint(".* ");
    }
}

bool CTcpPacketLink::SendFrame(const std::vector<uint8_t>& frame) {
    if (!AppendSendBuffer(frame) || !TCP_WriteData(m_thread)) {
        return false;
    }
    MonitorPrint(DumpFrameBytes(" WriteData", frame.data(), static_cast<int>(frame.size())));
    return true;
}

bool TCP_Negotiate(CTcpPacketLink& link) { return Negotiate(link, kDbNegotiation); }

bool TCP_ConfirmDbBlock(CTcpPacketLink& link, bool& bMore) { return ConfirmDbBlock(link, bMore); }

bool TCP_SendServiceEndInf(CTcpPacketLink& link, bool bRestart) {
    return SendServiceEndInf(link, ServiceCodeOf(g_nUpDownSelect.load()), bRestart);
}

bool TCP_EndService(CTcpPacketLink& link, bool bRestart) { return TCP_SendServiceEndInf(link, bRestart); }
