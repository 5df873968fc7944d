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

// The control thread's side: receive requests to the thread, the session receive buffer.
class CControlThreadSource final : public CTcpReceiveSource {
public:
    explicit CControlThreadSource(CTCPThread& thread) : m_thread(thread) {}
    bool RequestReceive() override { return TCP_PostAndWait(m_thread, WM_TCP_RECEIVE); }
    CSessionBuffer& Buffer() override { return g_abRecvBuffer; }
    void NotifyRoom() override { m_thread.NotifyRoom(); }

private:
    CTCPThread& m_thread;
};

}  // namespace

const CPacketLinkTraits kTcpLinkTraits{
    .szNegoStartMissing = ": Fail to receive NEGO_START.",
    .szServiceRequested = "..Up/Download Service is being requested",
    .szServiceConfirmed = " : Up/Download Service was confirmed",
    .szLinkLost = "Socket was closed",
    .szBlockAddressFormat = "DB Address = 0x%X, DB Size = 0x%X",
    .bClearBuffersAtConfirm = true,
    .bLogMaxBlockNumber = true,
    .pfnDbSizeType = TcpDbSizeType,
    .frameRule = kDbFrameRule,
    .bReceiveQueue = true,
};

int TCP_ReadPacket(CTcpReceiveSource& source, uint8_t* pBuffer, int n, const CPacketLinkTraits& traits) {
    if (pBuffer == nullptr || n < kFrameSizeNoData) {
        return -1;
    }
    int nFailedRequests = 0;
    int nPasses = 0;
    for (;;) {
        if (!source.RequestReceive()) {
            if (++nFailedRequests >= kMaxFailedRequests) {
                return -1;
            }
            ClockSleep(kReadPause);
            MonitorPrint(".#");
            continue;
        }
        // Each front STX that can never begin a packet (too many bytes behind it, or a frame that
        // can never complete) is dropped and the rest scanned again; every drop shortens the bytes,
        // so this ends. A frame behind them that has not fully arrived is waited for as any other.
        int nLength = ExtractFrame(source.Buffer(), pBuffer, n, traits.frameRule);
        while (nLength < 0) {
            nLength = ExtractFrame(source.Buffer(), pBuffer, n, traits.frameRule);
        }
        source.NotifyRoom();
        if (nLength > 0) {
            const std::string strDump = DumpFrameBytes("OnePacket-Received", pBuffer, nLength);
            if (traits.bReceivedDumpIsStatusLine) {
                MonitorPrint(strDump);
            } else {
                WriteTraceLine(strDump);
            }
            return nLength;
        }
        if (++nPasses >= kMaxPassesWithoutPacket) {
            return -1;
        }
        ClockSleep(kReadPause);
        MonitorPrint(".* ");
    }
}

int TCP_ReadPacket(CTCPThread& thread, uint8_t* pBuffer, int n, const CPacketLinkTraits& traits) {
    CControlThreadSource source(thread);
    return TCP_ReadPacket(source, pBuffer, n, traits);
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
