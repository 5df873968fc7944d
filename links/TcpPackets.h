// The TCP link's packet steps: the packet reader on the session receive buffer that the control
// thread fills, the frame sender through the control thread, and the TCP member of CPacketLink on
// which the shared negotiation and block confirmation run, with the TCP link's texts and its wider
// "DB Size Type" rule.
#pragma once

#include <cstdint>
#include <vector>

#include "links/PacketLink.h"
#include "links/SessionBuffer.h"
#include "links/TcpThread.h"

// Where the TCP packet reader finds received bytes: the session receive buffer that the control
// thread fills, in the tool; a buffer of given bytes in tests and the fuzz target.
class CTcpReceiveSource {
public:
    virtual ~CTcpReceiveSource() = default;
    // One receive request: true when received bytes wait in Buffer().
    virtual bool RequestReceive() = 0;
    // The bytes received and not yet taken.
    virtual CSessionBuffer& Buffer() = 0;
    // The reader has taken bytes out of Buffer(), so there is room for more.
    virtual void NotifyRoom() = 0;
};

// Reads one whole packet of at most n bytes from the source's buffer into pBuffer; its length, or
// -1. Each pass first makes a receive request: the 6th failed request gives -1; otherwise, without
// a packet, the pass waits 500 ms, and the 21st pass without a packet gives -1. A front STX that can
// never begin a packet of at most n bytes is dropped and the bytes behind it are scanned again, so
// the packet behind stray bytes is found, in the same pass or, when it has not fully arrived, in a
// later one. The link's traits give the frame rule and where the dump of a packet goes.
int TCP_ReadPacket(CTcpReceiveSource& source, uint8_t* pBuffer, int n, const CPacketLinkTraits& traits);
// The same on the session receive buffer, through the control thread's receive requests.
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
