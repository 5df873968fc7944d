// A link as the packet phase of a session sees it: send one frame, read one frame, tell whether the
// link has gone. The negotiation (links/Negotiation.h) and the block confirmation
// (links/BlockConfirm.h) are written once against this interface and run unchanged on every link
// that speaks the maintenance protocol in frames: serial and modem (CSerialLink,
// links/SerialTransport.h), TCP and USB. What the links say differently, and the one profile rule in
// which they differ, are data in CPacketLinkTraits.
//
// How a link plugs in (the TCP link, for example):
//   class CTcpPacketLink final : public CPacketLink {
//       bool SendFrame(const std::vector<uint8_t>& frame) override;  // AppendSendBuffer, TCP_WriteData,
//                                                                     // then its " WriteData[%d]:" dump
//       int ReadPacket(uint8_t* pBuffer, int nSize) override;         // TCP_ReadPacket(thread, ...)
//       bool IsLinkLost() override;                                    // !CTCPThread::IsConnected()
//       const CPacketLinkTraits& Traits() const override { return kTcpLinkTraits; }
//   };
// with kTcpLinkTraits holding the TCP texts, "Socket was closed" as the link-lost line, the buffer
// clearing and "Max Block Number" line of its block confirmation, and TcpDbSizeType
// (links/SystemChecks.h). TCP_Negotiate(thread) is then Negotiate(link) and TCP_ConfirmDbBlock is
// ConfirmDbBlock(link, bMore); the TCP_Send*/TCP_Wait* steps are the steps below on that link.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "links/Frames.h"
#include "links/PacketTable.h"

// What differs between the links in the shared steps. A row names only the fields it sets; a field
// with a default here is off (nothing logged, nothing done) in the rows that leave it out.
struct CPacketLinkTraits {
    // Logged when NEGO_START did not come (the negotiation goes on without it).
    const char* szNegoStartMissing;
    // The service request's two lines.
    const char* szServiceRequested;
    const char* szServiceConfirmed;
    // Logged when IsLinkLost() ends a step; nullptr logs nothing (the serial link's dropped call).
    const char* szLinkLost = nullptr;
    // The block confirmation's address line, formatted with the block's address and size.
    const char* szBlockAddressFormat;
    // The block confirmation first sets both session buffer counts to 0.
    bool bClearBuffersAtConfirm = false;
    // The block confirmation logs "Max Block Number : %d" once the range's block count is known.
    bool bLogMaxBlockNumber = false;
    // The "DB Size Type" the negotiation writes for the system's version text and System Type
    // (the database tool's links; nullptr where the negotiation writes no profile value).
    int (*pfnDbSizeType)(const std::string& strVersion, int nSystemType) = nullptr;
    // The tool's frame length rule, which the link's packet reader applies.
    FrameRule frameRule;
    // The packet reader's dump of what it received is a status line (also in the monitor), not a
    // trace line only.
    bool bReceivedDumpIsStatusLine = false;
    // Received text passes through g_ReceiveQueue (the database tool); otherwise it waits in the
    // session receive buffer (a tool without the queue).
    bool bReceiveQueue = false;
    // After VERSION_INF the upgrade negotiation asks about the TRVU module of some TKX-500 systems.
    bool bModuleWarning = false;
    // The access step's Enter: how often a failed send is tried, and the line when none went
    // (serial, modem and USB links; counted afresh at each Enter of the access exchange).
    int nEnterTries = 0;
    const char* szEnterFailed = nullptr;
    // A missing NEGO_START ends the negotiation (the USB link) instead of going on without it.
    bool bNegoStartRequired = false;
};

class CPacketLink {
public:
    virtual ~CPacketLink() = default;

    // Appends the frame to the session send buffer and writes the pending bytes out, with the
    // link's dump. False when the append or the write failed.
    virtual bool SendFrame(const std::vector<uint8_t>& frame) = 0;
    // The link's packet reader: one complete frame of at most nSize bytes into pBuffer; its length,
    // or -1 when none came within the reader's waits.
    virtual int ReadPacket(uint8_t* pBuffer, int nSize) = 0;
    // Asked before each state of the shared steps: true when the link has gone (a dropped modem
    // call, a closed control socket, a detached USB device).
    virtual bool IsLinkLost() = 0;
    virtual const CPacketLinkTraits& Traits() const = 0;
};

// The request steps: each builds its frame (links/Frames.h) and sends it; true when it went out.
bool SendPasswordReq(CPacketLink& link);  // g_abAdminPassword
bool SendServiceReq(CPacketLink& link, uint8_t byService);
bool SendVersionReq(CPacketLink& link);
bool SendDatabaseInf(CPacketLink& link, uint32_t dwBlockAddress, uint32_t dwBlockSize);
bool SendStartReq(CPacketLink& link, uint8_t byService);
bool SendServiceEndInf(CPacketLink& link, uint8_t byService, bool bRestart);

// The wait steps: each reads one frame into a kPacketBufferSize buffer and tests its length, class
// and type (never its data). A reader failure, or a frame of another packet (dropped), is no reply:
// false. The ACK/NACK waits give true for either answer, bAck telling which.
bool WaitNegoStart(CPacketLink& link);
bool WaitPasswordAck(CPacketLink& link, bool& bAck);
bool WaitServiceAck(CPacketLink& link, bool& bAck);
bool WaitVersionInf(CPacketLink& link, std::string& strVersion);
bool WaitDatabaseRes(CPacketLink& link);
bool WaitStartAck(CPacketLink& link);

// Whether a frame of nLength bytes is the positive (bAck true) or the negative answer of the class:
// at least nMinLength bytes of byClass with byAckType or byNackType.
bool IsAnswer(const uint8_t* pFrame, int nLength, uint8_t byClass, uint8_t byAckType, uint8_t byNackType,
              int nMinLength, bool& bAck);

// Asks the link whether it has gone and, when it has, logs the link's line for it.
bool CheckLinkLost(CPacketLink& link);
