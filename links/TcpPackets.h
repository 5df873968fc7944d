// The TCP link's packet steps: the packet reader on the session receive buffer that the control
// thread fills, the frame sender through the control thread, and the TCP member of CPacketLink on
// which the shared negotiation and block confirmation run, with the TCP link's texts and its wider
// "DB Size Type" rule.
#pragma once

#include <cstdint>
#include <vector>

#include "links/PacketLink.h"
#include "links/TcpThread.h"

// Reads one whole packet of at most n bytes from the session receive buffer into pBuffer; its
// length, or -1. Each pass first asks the control thread for received bytes (a receive request):
// the 6th failed request gives -1; otherwise, without a packet, the pass waits 500 ms, and the 21st
// pass without a packet gives -1. More than n bytes pending without a packet gives -1 at once
// (the reader drops the front STX then, so the next read finds the frames behind it). The link's
// traits give the frame rule and where the dump of a packet goes.
int TCP_ReadPacket(CTCPThread& thread, uint8_t* pBuffer, int n, const CPacketLinkTraits& traits);

// The database tool's row.
extern const CPacketLinkTraits kTcpLinkTraits;

class CTcpPacketLink final : public CPacketLink {
public:
    explicit CTcpPacketLink(CTCPThread& thread, const CPacketLinkTraits& traits = kTcpLinkTraits)
        : m_thread(thread), m_traits(traits) {}

    CTCPThread& Thread() { return m_thread; }

    // AppendSendBuffer and TCP_WriteData; after the send, the " WriteData[%d]:" dump (the password
    // bytes of a PASSWORD_REQ masked) as a status line.
    bool SendFrame(const std::vector<uint8_t>& frame) override;
    int ReadPacket(uint8_t* pBuffer, int nSize) override { return TCP_ReadPacket(m_thread, pBuffer, nSize, m_traits); }
    // The control socket has closed.
    bool IsLinkLost() override { return !m_thread.IsConnected(); }
    const CPacketLinkTraits& Traits() const override { return m_traits; }

private:
    CTCPThread& m_thread;
    const CPacketLinkTraits& m_traits;
};

bool TCP_Negotiate(CTcpPacketLink& link);
bool TCP_ConfirmDbBlock(CTcpPacketLink& link, bool& bMore);
// SERVICE_END_INF with the job's service code and the restart flag.
bool TCP_SendServiceEndInf(CTcpPacketLink& link, bool bRestart);
bool TCP_EndService(CTcpPacketLink& link, bool bRestart);
