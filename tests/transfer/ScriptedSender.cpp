#include "tests/transfer/ScriptedSender.h"

#include <algorithm>

namespace {
enum : int { kZrqinit = 0, kZrinit = 1, kZsinit = 2, kZack = 3, kZfile = 4, kZabort = 7, kZfin = 8, kZrpos = 9, kZdata = 10, kZeof = 11 };
}

void CScriptedSender::Attach(CScriptedLink& link) {
    link.SetScript([this](const PeerFrame& frame) { return Answer(frame); });
    link.Send(peer::Cat({{'r', 'z', '\r'}, peer::HexHeader(kZrqinit, 0)}));
}

PeerBytes CScriptedSender::DataFrom(uint32_t dwPosition) {
    const size_t nEnd = m_faults.nBytesToSend >= 0 ? static_cast<size_t>(m_faults.nBytesToSend) : m_block.size();
    PeerBytes out;
    size_t nPos = dwPosition;
    const uint32_t dwZdataPosition = m_faults.bFirstZdataMisplaced && m_nZdatas == 0 ? dwPosition + 1024 : dwPosition;
    ++m_nZdatas;
    out = peer::BinaryHeader(kZdata, dwZdataPosition);
    bool bFirst = true;
    do {
        const size_t nCount = std::min<size_t>(static_cast<size_t>(m_nSubPacketLength), nEnd - std::min(nPos, nEnd));
        PeerBytes data;
        for (size_t n = 0; n < nCount; ++n) {
            // Past the block (an oversized send) the bytes are a pattern of their own.
            data.push_back(nPos + n < m_block.size() ? m_block[nPos + n] : static_cast<uint8_t>(0xA5));
        }
        const bool bLast = nPos + nCount >= nEnd;
        int nEndType = bLast ? 'h' : 'i';
        if (m_faults.bCrcwThenZdata && bFirst && !bLast) {
            nEndType = 'k';
        }
        PeerBytes packet;
        if (m_nSubPackets == m_faults.nCancelAtSubPacket) {
            packet = {0x18, 0x18, 0x18, 0x18, 0x18};
        } else {
            packet = peer::SubPacket(data, nEndType);
            const bool bBad = m_faults.bEveryDataSubPacketBad || m_nSubPackets == m_faults.nBadCrcSubPacket;
            if (bBad) {
                packet[packet.size() - (nEndType == 'k' ? 2 : 1)] ^= 0x01;  // a CRC byte (unescaped ones are plain)
            }
        }
        ++m_nSubPackets;
        out.insert(out.end(), packet.begin(), packet.end());
        nPos += nCount;
        if (nEndType == 'k' && !bLast) {
            // sz's recovery: after the ZCRCW it goes on with a new ZDATA at once.
            const PeerBytes header = peer::BinaryHeader(kZdata, static_cast<uint32_t>(nPos));
            out.insert(out.end(), header.begin(), header.end());
        }
        bFirst = false;
        if (bLast) {
            const PeerBytes eof = peer::BinaryHeader(kZeof, static_cast<uint32_t>(nPos));
            out.insert(out.end(), eof.begin(), eof.end());
            m_bEofSent = true;
            break;
        }
    } while (true);
    return out;
}

PeerBytes CScriptedSender::Answer(const PeerFrame& frame) {
    if (frame.kind != PeerFrame::Kind::HexHeader) {
        return {};
    }
    switch (frame.nType) {
        case kZrinit:
            if (m_bEofSent) {
                return peer::HexHeader(kZfin, 0);
            }
            if (m_faults.bSkipZsinit) {
                return peer::Cat({peer::BinaryHeader(kZfile, 0), peer::SubPacket(peer::FileInfo("system.db", static_cast<uint32_t>(m_block.size()), 0), 'k')});
            }
            return peer::Cat({peer::BinaryHeader(kZsinit, 0), peer::SubPacket({0}, 'k')});
        case kZack:
            if (m_nZfiles == 0 && m_nSubPackets == 0) {
                ++m_nZfiles;
                const PeerBytes good = peer::Cat(
                    {peer::BinaryHeader(kZfile, 0),
                     peer::SubPacket(peer::FileInfo("system.db", static_cast<uint32_t>(m_block.size()), 012345), 'k')});
                if (m_faults.bNoNulInFileInfo) {
                    // A name that fills the sub-packet, no NUL after it; then the ZFILE again, whole.
                    const PeerBytes name(1024, 'n');
                    return peer::Cat({peer::BinaryHeader(kZfile, 0), peer::SubPacket(name, 'k'), good});
                }
                return good;
            }
            return {};
        case kZrpos:
            if (m_faults.bAbortAfterZfile) {
                return peer::HexHeader(kZabort, 0);
            }
            return DataFrom(frame.Position());
        case kZfin:
            return {'O', 'O'};
        default:
            return {};
    }
}
