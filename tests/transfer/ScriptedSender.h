// A scripted ZMODEM sender (the system's side of a download) with faults to order.
#pragma once

#include <cstdint>

#include "tests/transfer/ScriptedPeer.h"

struct SenderFaults {
    bool bSkipZsinit = false;          // ZFILE straight after the ZRINIT
    int nBadCrcSubPacket = -1;         // the n-th data sub-packet sent (from 0) has a wrong CRC, once
    bool bEveryDataSubPacketBad = false;
    bool bFirstZdataMisplaced = false; // the first ZDATA names a position 1024 past the asked one
    int nCancelAtSubPacket = -1;       // five CAN in place of the n-th data sub-packet
    bool bAbortAfterZfile = false;     // a ZABORT header instead of the data
    long nBytesToSend = -1;            // the data it sends (default: the whole block)
    bool bNoNulInFileInfo = false;     // a first ZFILE whose sub-packet is a name without its NUL
    bool bCrcwThenZdata = false;       // after the first sub-packet (ended ZCRCW) a new ZDATA, as sz does
};

class CScriptedSender {
public:
    CScriptedSender(PeerBytes block, SenderFaults faults, int nSubPacketLength = 1024)
        : m_block(std::move(block)), m_faults(faults), m_nSubPacketLength(nSubPacketLength) {}

    // Starts the session (the ZRQINIT a sender opens with) and answers every frame.
    void Attach(CScriptedLink& link);
    int DataSubPacketsSent() const { return m_nSubPackets; }

private:
    PeerBytes Answer(const PeerFrame& frame);
    PeerBytes DataFrom(uint32_t dwPosition);

    PeerBytes m_block;
    SenderFaults m_faults;
    int m_nSubPacketLength;
    int m_nSubPackets = 0;
    int m_nZfiles = 0;
    int m_nZdatas = 0;
    bool m_bEofSent = false;
};
