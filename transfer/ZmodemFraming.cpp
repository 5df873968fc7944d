// The framing half of CZmodemSession: bytes to frames and back.
#include <algorithm>
#include <cstring>

#include "links/JobState.h"
#include "links/StatusLog.h"
#include "platform/Format.h"
#include "transfer/Crc.h"
#include "transfer/DbFile.h"
#include "transfer/ZmodemSession.h"
#include "transfer/ZmodemText.h"

namespace {

constexpr int kNoByte = -1;

bool IsFlowControl(int c) { return c == XON || c == XOFF || c == (XON | 0x80) || c == (XOFF | 0x80); }

int HexDigitValue(int c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// Two hex digits as a byte; a character that is no digit gives 0 (a header's CRC then tells).
int HexPairValue(int cHigh, int cLow) {
    const int nHigh = HexDigitValue(cHigh);
    const int nLow = HexDigitValue(cLow);
    return nHigh < 0 || nLow < 0 ? 0 : nHigh << 4 | nLow;
}

constexpr char kHexDigits[] = "0123456789abcdef";

// How a data byte goes into a frame, by its value: as it is, escaped, or (CR with or without bit 7)
// escaped only right after an '@'. One table for each setting of "escape every control character".
enum : uint8_t { kPlain, kEscaped, kEscapedAfterAt };
struct EscapeTable {
    uint8_t aKind[256];
};

constexpr EscapeTable MakeEscapeTable(bool bEscapeCtl) {
    EscapeTable table{};
    for (int n = 0; n < 256; ++n) {
        uint8_t kind = kPlain;
        if ((n & 0x60) == 0) {
            switch (n) {
                case 0x10:
                case 0x11:
                case 0x13:
                case ZDLE:
                case 0x90:
                case 0x91:
                case 0x93:
                    kind = kEscaped;
                    break;
                case 0x0D:
                case 0x8D:
                    kind = bEscapeCtl ? kEscaped : kEscapedAfterAt;
                    break;
                default:
                    kind = bEscapeCtl ? kEscaped : kPlain;
                    break;
            }
        }
        table.aKind[n] = kind;
    }
    return table;
}

constexpr EscapeTable kEscapeMinimal = MakeEscapeTable(false);
constexpr EscapeTable kEscapeEveryControl = MakeEscapeTable(true);

}  // namespace

// ---- Byte readers --------------------------------------------------------------------------------

int CZmodemSession::SevenBitOf(int c) const {
    c &= 0x7F;
    if (c == '\r' || c == '\n' || c == ZDLE) {
        return c;
    }
    if (c == XON || c == XOFF) {
        return kSkipped;
    }
    if (m_zs.bEscapeCtl && (c & 0x60) == 0) {
        return kSkipped;
    }
    return c;
}

int CZmodemSession::Read7Bit() {
    for (;;) {
        const int c = ReadByteWithTimeout();
        if (c < 0) {
            return kNoByte;
        }
        const int c7 = SevenBitOf(c);
        if (c7 != kSkipped) {
            return c7;
        }
    }
}

int CZmodemSession::ReadHexByte() {
    const int cHigh = Read7Bit();
    if (cHigh < 0) {
        return kNoByte;
    }
    const int cLow = Read7Bit();
    if (cLow < 0) {
        return kNoByte;
    }
    return HexPairValue(cHigh, cLow);
}

int CZmodemSession::ReadZdleByte() {
    int c;
    for (;;) {
        c = ReadByteWithTimeout();
        if (c < 0) {
            return kNoByte;
        }
        if ((c & 0x60) != 0) {
            return c;
        }
        if (c == ZDLE) {
            break;
        }
        if (IsFlowControl(c) || m_zs.bEscapeCtl) {
            continue;
        }
        return c;
    }
    // An escape: ZDLE and what follows it.
    for (;;) {
        c = ReadByteWithTimeout();
        // Up to four more CAN in a row make five: the other side cancels.
        for (int nCan = 0; nCan < 3 && c == CAN; ++nCan) {
            c = ReadByteWithTimeout();
        }
        if (c < 0) {
            return kNoByte;
        }
        switch (c) {
            case CAN:
                return GOTCAN;
            case ZCRCE:
            case ZCRCG:
            case ZCRCQ:
            case ZCRCW:
                return c | GOTOR;
            case ZRUB0:
                return 0x7F;
            case ZRUB1:
                return 0xFF;
            default:
                break;
        }
        if (IsFlowControl(c) || (m_zs.bEscapeCtl && (c & 0x60) == 0)) {
            continue;
        }
        if ((c & 0x60) == 0x40) {
            return c ^ 0x40;
        }
        return kNoByte;
    }
}

// ---- The transmit buffer -------------------------------------------------------------------------

void CZmodemSession::PutTxByte(uint8_t byte) {
    if (m_nTxLength < kTxBufferSize) {
        m_abTxBuffer[m_nTxLength++] = byte;
    }
}

int CZmodemSession::PutEscapedByte(uint8_t byte) {
    // CR after '@' would read as a telnet escape ("@\r"): the table escapes it there only.
    const uint8_t kind = (m_zs.bEscapeCtl ? kEscapeEveryControl : kEscapeMinimal).aKind[byte];
    const bool bEscape = kind == kEscaped || (kind == kEscapedAfterAt && m_nTxLength > 0 &&
                                              (m_abTxBuffer[m_nTxLength - 1] & 0x7F) == '@');
    if (bEscape) {
        PutTxByte(ZDLE);
        PutTxByte(static_cast<uint8_t>(byte ^ 0x40));
    } else {
        PutTxByte(byte);
    }
    return m_nTxLength;
}

void CZmodemSession::PutTxString(const char* szText) {
    for (; *szText != '\0' && m_nTxLength < kTxBufferSize; ++szText) {
        PutTxByte(static_cast<uint8_t>(*szText));
    }
}

void CZmodemSession::PutHexByte(uint8_t byte) {
    PutTxByte(static_cast<uint8_t>(kHexDigits[byte >> 4]));
    PutTxByte(static_cast<uint8_t>(kHexDigits[byte & 0x0F]));
}

int CZmodemSession::FlushTxBuffer(bool bSend) {
    const int nResult = bSend ? LinkWrite(m_abTxBuffer, m_nTxLength) : 0;
    m_nTxLength = 0;
    return nResult;
}

void CZmodemSession::StartFrame() { FlushTxBuffer(false); }

// ---- Headers -------------------------------------------------------------------------------------

int CZmodemSession::SendHexHeader(int nLength, int nType, const HeaderBytes& bytes) {
    nLength = std::clamp(nLength, 0, kMaxHeaderLength);
    StartFrame();
    if (nType == ZRQINIT) {
        PutTxString("rz\r");
    }
    PutTxByte(ZPAD);
    PutTxByte(ZPAD);
    PutTxByte(ZDLE);
    if (m_zs.bVarHeaders) {
        PutTxByte(ZVHEX);
        PutHexByte(static_cast<uint8_t>(nLength));
    } else {
        PutTxByte(ZHEX);
    }
    m_zs.nCrcMode = 0;
    uint16_t wCrc = UpdateCrc16(0, static_cast<uint8_t>(nType));
    PutHexByte(static_cast<uint8_t>(nType));
    for (int n = 0; n < nLength; ++n) {
        PutHexByte(bytes[static_cast<size_t>(n)]);
        wCrc = UpdateCrc16(wCrc, bytes[static_cast<size_t>(n)]);
    }
    PutHexByte(static_cast<uint8_t>(wCrc >> 8));
    PutHexByte(static_cast<uint8_t>(wCrc));
    PutTxByte('\r');
    PutTxByte(0x8A);
    if (nType != ZFIN && nType != ZACK) {
        PutTxByte(XON);
    }
    return FlushTxBuffer(true);
}

int CZmodemSession::SendBinaryHeader(int nLength, int nType, const HeaderBytes& bytes) {
    nLength = std::clamp(nLength, 0, kMaxHeaderLength);
    StartFrame();
    if (nType == ZDATA) {
        for (int n = 0; n < m_zs.nNulls; ++n) {
            PutTxByte(0);
        }
    }
    PutTxByte(ZPAD);
    PutTxByte(ZDLE);
    m_zs.nCrcMode = m_zs.bUseCrc32 ? 1 : 0;
    if (m_zs.nCrcMode == 1) {
        if (m_zs.bVarHeaders) {
            PutTxByte(ZVBIN32);
            PutEscapedByte(static_cast<uint8_t>(nLength));
        } else {
            PutTxByte(ZBIN32);
        }
        uint32_t dwCrc = UpdateCrc32(kCrc32Initial, static_cast<uint8_t>(nType));
        PutEscapedByte(static_cast<uint8_t>(nType));
        for (int n = 0; n < nLength; ++n) {
            PutEscapedByte(bytes[static_cast<size_t>(n)]);
            dwCrc = UpdateCrc32(dwCrc, bytes[static_cast<size_t>(n)]);
        }
        dwCrc = ~dwCrc;
        for (int n = 0; n < 4; ++n) {
            PutEscapedByte(static_cast<uint8_t>(dwCrc >> (8 * n)));
        }
    } else {
        if (m_zs.bVarHeaders) {
            PutTxByte(ZVBIN);
            PutEscapedByte(static_cast<uint8_t>(nLength));
        } else {
            PutTxByte(ZBIN);
        }
        uint16_t wCrc = UpdateCrc16(0, static_cast<uint8_t>(nType));
        PutEscapedByte(static_cast<uint8_t>(nType));
        for (int n = 0; n < nLength; ++n) {
            PutEscapedByte(bytes[static_cast<size_t>(n)]);
            wCrc = UpdateCrc16(wCrc, bytes[static_cast<size_t>(n)]);
        }
        PutEscapedByte(static_cast<uint8_t>(wCrc >> 8));
        PutEscapedByte(static_cast<uint8_t>(wCrc));
    }
    return FlushTxBuffer(true);
}

int CZmodemSession::SendSubPacket(const uint8_t* pData, int nCount, int nEnd) {
    StartFrame();
    nCount = std::max(nCount, 0);
    if (2 * nCount + 16 <= kTxBufferSize) {
        // The whole escaped data fits: one pass through the escape table.
        const uint8_t* aKind = (m_zs.bEscapeCtl ? kEscapeEveryControl : kEscapeMinimal).aKind;
        uint8_t* const pStart = m_abTxBuffer;
        uint8_t* pOut = pStart;
        for (const uint8_t *pIn = pData, *pEnd = pData + nCount; pIn != pEnd; ++pIn) {
            const uint8_t byte = *pIn;
            const uint8_t kind = aKind[byte];
            // CR after '@' would read as a telnet escape ("@\r"): escape it there.
            if (kind == kPlain || (kind == kEscapedAfterAt && (pOut == pStart || (pOut[-1] & 0x7F) != '@'))) {
                *pOut++ = byte;
            } else {
                pOut[0] = ZDLE;
                pOut[1] = static_cast<uint8_t>(byte ^ 0x40);
                pOut += 2;
            }
        }
        m_nTxLength = static_cast<int>(pOut - m_abTxBuffer);
    } else {
        for (int n = 0; n < nCount; ++n) {
            PutEscapedByte(pData[n]);
        }
    }
    PutTxByte(ZDLE);
    PutTxByte(static_cast<uint8_t>(nEnd));
    if (m_zs.nCrcMode == 1) {
        uint32_t dwCrc = ~UpdateCrc32(Crc32Update(pData, static_cast<size_t>(nCount)), static_cast<uint8_t>(nEnd));
        for (int n = 0; n < 4; ++n) {
            PutEscapedByte(static_cast<uint8_t>(dwCrc >> (8 * n)));
        }
    } else {
        const uint16_t wCrc = UpdateCrc16(Crc16Of(pData, static_cast<size_t>(nCount)), static_cast<uint8_t>(nEnd));
        PutEscapedByte(static_cast<uint8_t>(wCrc >> 8));
        PutEscapedByte(static_cast<uint8_t>(wCrc));
    }
    if (nEnd == ZCRCW) {
        PutTxByte(XON);
    }
    return FlushTxBuffer(true);
}

int CZmodemSession::ReadHeader(HeaderBytes& bytes) {
    // Every byte up to the frame letter counts against the hunt's limit, so a line that keeps
    // sending without a header ends the hunt as a quiet line would.
    const int nLimit = m_link.HeaderHuntLimit();
    int nHunted = 0;
    const auto huntByte = [&] { return ++nHunted > nLimit ? kNoByte : ReadByteWithTimeout(); };
    const auto hunt7Bit = [&] {
        for (;;) {
            const int c = huntByte();
            if (c < 0) {
                return kNoByte;
            }
            const int c7 = SevenBitOf(c);
            if (c7 != kSkipped) {
                return c7;
            }
        }
    };
    const auto noHeader = [&] {
        if (nHunted > nLimit) {
            WriteTraceLinef("  No header in %d bytes", nLimit);
        }
        return kNoByte;
    };
    for (;;) {
        // Hunt for the pad character.
        int c = huntByte();
        if (c < 0) {
            return noHeader();
        }
        if (c != ZPAD && c != (ZPAD | 0x80)) {
            continue;
        }
        // The pad run ends with ZDLE.
        bool bPadRun = true;
        while (bPadRun) {
            c = hunt7Bit();
            if (c < 0) {
                return noHeader();
            }
            if (c != ZPAD) {
                bPadRun = false;
            }
        }
        if (c != ZDLE) {
            continue;
        }
        const int cLetter = hunt7Bit();
        switch (cLetter) {
            case ZHEX:
                m_bRxCrc32 = false;
                bytes.fill(0);
                return ReadHexHeader(bytes, 4);
            case ZVHEX: {
                // The length's digits still count against the hunt.
                const int cHigh = hunt7Bit();
                const int cLow = cHigh < 0 ? kNoByte : hunt7Bit();
                if (cLow < 0) {
                    return noHeader();
                }
                const int nLength = HexPairValue(cHigh, cLow);
                if (nLength > kMaxHeaderLength) {
                    continue;
                }
                m_bRxCrc32 = false;
                bytes.fill(0);
                return ReadHexHeader(bytes, nLength);
            }
            case ZBIN32:
                if (m_zs.bVarHeaders) {
                    continue;
                }
                m_bRxCrc32 = true;
                bytes.fill(0);
                return ReadBinaryHeader32(bytes, 4);
            case ZBIN:
            case ZBINR32:
                return cLetter;
            default:
                return noHeader();
        }
    }
}

int CZmodemSession::ReadHexHeader(HeaderBytes& bytes, int nLength) {
    const int nType = ReadHexByte();
    if (nType < 0) {
        return kNoByte;
    }
    uint16_t wCrc = UpdateCrc16(0, static_cast<uint8_t>(nType));
    for (int n = 0; n < nLength; ++n) {
        const int c = ReadHexByte();
        if (c < 0) {
            return kNoByte;
        }
        bytes[static_cast<size_t>(n)] = static_cast<uint8_t>(c);
        wCrc = UpdateCrc16(wCrc, static_cast<uint8_t>(c));
    }
    for (int n = 0; n < 2; ++n) {
        const int c = ReadHexByte();
        if (c < 0) {
            return kNoByte;
        }
        wCrc = UpdateCrc16(wCrc, static_cast<uint8_t>(c));
    }
    if (wCrc != 0) {
        return kBadCrc;
    }
    // The line end: CR (or CR with bit 7) and the byte after it.
    const int cEnd = ReadByteWithTimeout();
    if (cEnd < 0) {
        return kNoByte;
    }
    if (cEnd == '\r' || cEnd == 0x8D) {
        if (ReadByteWithTimeout() < 0) {
            return kNoByte;
        }
    }
    return nType;
}

int CZmodemSession::ReadBinaryHeader32(HeaderBytes& bytes, int nLength) {
    const int nType = ReadZdleByte();
    if (nType < 0 || nType >= 0x100) {
        return nType;
    }
    uint32_t dwCrc = UpdateCrc32(kCrc32Initial, static_cast<uint8_t>(nType));
    for (int n = 0; n < nLength; ++n) {
        const int c = ReadZdleByte();
        if (c < 0 || c >= 0x100) {
            return c;
        }
        bytes[static_cast<size_t>(n)] = static_cast<uint8_t>(c);
        dwCrc = UpdateCrc32(dwCrc, static_cast<uint8_t>(c));
    }
    for (int n = 0; n < 4; ++n) {
        const int c = ReadZdleByte();
        if (c < 0 || c >= 0x100) {
            return c;
        }
        dwCrc = UpdateCrc32(dwCrc, static_cast<uint8_t>(c));
    }
    return dwCrc == kCrc32Residue ? nType : kBadCrc;
}

// ---- Sub-packets ---------------------------------------------------------------------------------

int CZmodemSession::ReadSubPacket(uint8_t* pBuffer, int nLength) {
    // Data is taken only after a CRC-32 binary header.
    if (!m_bRxCrc32) {
        return 0;
    }
    m_zs.nRxCount = 0;
    int nStored = 0;
    int c;
    for (;;) {
        // Plain bytes and whole ZDLE pairs that are already in the input buffer are decoded here;
        // everything else (a sub-packet end, flow control, a pair cut by the buffer's end, an
        // empty buffer) goes through the byte reader.
        const uint8_t* pIn = m_abRxBuffer + m_nRxHead;
        const uint8_t* const pInEnd = m_abRxBuffer + m_nRxTail;
        uint8_t* pOut = pBuffer + nStored;
        uint8_t* const pOutEnd = pBuffer + std::max(nLength, 0);
        bool bTooLong = false;
        while (pIn < pInEnd) {
            const uint8_t byte = *pIn;
            uint8_t data;
            int nTaken = 1;
            if ((byte & 0x60) != 0) {
                data = byte;
            } else if (byte == ZDLE && pIn + 1 < pInEnd) {
                const uint8_t escaped = pIn[1];
                if ((escaped & 0x60) == 0x40) {
                    data = static_cast<uint8_t>(escaped ^ 0x40);
                } else if (escaped == ZRUB0) {
                    data = 0x7F;
                } else if (escaped == ZRUB1) {
                    data = 0xFF;
                } else {
                    break;
                }
                nTaken = 2;
            } else {
                break;
            }
            if (pOut == pOutEnd) {
                bTooLong = true;
                break;
            }
            *pOut++ = data;
            pIn += nTaken;
        }
        m_nRxHead = static_cast<int>(pIn - m_abRxBuffer);
        nStored = static_cast<int>(pOut - pBuffer);
        if (bTooLong) {
            return 0;  // longer than the buffer
        }
        c = ReadZdleByte();
        if (c < 0 || c >= 0x100) {
            break;
        }
        if (nStored >= nLength) {
            return 0;  // longer than the buffer
        }
        pBuffer[nStored++] = static_cast<uint8_t>(c);
    }
    uint32_t dwCrc = Crc32Update(pBuffer, static_cast<size_t>(nStored));
    // A sub-packet end and its four CRC bytes; another end among them starts over with that end.
    while (c >= GOTCRCE && c <= GOTCRCW) {
        const int nEnd = c;
        dwCrc = UpdateCrc32(dwCrc, static_cast<uint8_t>(nEnd & 0xFF));
        int nCrcBytes = 0;
        for (; nCrcBytes < 4; ++nCrcBytes) {
            c = ReadZdleByte();
            if (c < 0 || c >= 0x100) {
                break;
            }
            dwCrc = UpdateCrc32(dwCrc, static_cast<uint8_t>(c));
        }
        if (nCrcBytes < 4) {
            continue;  // c is the special value met among the CRC bytes
        }
        if (dwCrc != kCrc32Residue) {
            return kBadCrc;
        }
        m_zs.nRxCount = nStored;
        return nEnd;
    }
    if (c == GOTCAN) {
        return kSenderCancelled;
    }
    if (c < 0) {
        return kSubPacketTimeout;
    }
    return kGarbage;
}

// ---- Frames --------------------------------------------------------------------------------------

namespace {
HeaderBytes HeaderOf(uint8_t zp0, uint8_t zp1, uint8_t zp2, uint8_t zp3) {
    HeaderBytes bytes{};
    bytes[ZP0] = zp0;
    bytes[ZP1] = zp1;
    bytes[ZP2] = zp2;
    bytes[ZP3] = zp3;
    return bytes;
}

HeaderBytes PositionHeader(uint32_t dwPosition) {
    HeaderBytes bytes{};
    StoreHeaderPos(bytes, dwPosition);
    return bytes;
}
}  // namespace

int CZmodemSession::SendZRQINIT() { return SendHexHeader(4, ZRQINIT, HeaderOf(0, 0, 0, 0)); }

int CZmodemSession::SendZRINIT() {
    // No buffer limit (ZP0, ZP1 0); full duplex, overlapped I/O, CRC-32.
    return SendHexHeader(4, ZRINIT, HeaderOf(0, 0, 0, CANFDX | CANOVIO | CANFC32));
}

int CZmodemSession::SendZSINIT() {
    SendBinaryHeader(4, ZSINIT, HeaderOf(0, 0, 0, m_zs.bEscapeCtl ? TESCCTL : 0));
    const uint8_t abAttention[1] = {0};  // an empty attention string
    return SendSubPacket(abAttention, 1, ZCRCW);
}

int CZmodemSession::SendZFILE(const std::string& strPath) {
    SendBinaryHeader(4, ZFILE, HeaderOf(0, 0, 0, 0));
    std::string strInfo = StripPath(strPath).substr(0, kMaxZFileName);
    strInfo.push_back('\0');
    strInfo += FormatText("%ld %lo 0 0 %d %ld 0", static_cast<long>(m_zs.dwZFileSize),
                          static_cast<unsigned long>(m_zs.tZFileTime), m_zs.nZFilesLeft,
                          static_cast<long>(m_zs.dwZBytesLeft));
    strInfo.push_back('\0');
    return SendSubPacket(reinterpret_cast<const uint8_t*>(strInfo.data()), static_cast<int>(strInfo.size()), ZCRCW);
}

int CZmodemSession::SendZRPOS(uint32_t dwPosition) { return SendHexHeader(4, ZRPOS, PositionHeader(dwPosition)); }

int CZmodemSession::SendZACK(uint32_t dwPosition) { return SendHexHeader(4, ZACK, PositionHeader(dwPosition)); }

int CZmodemSession::SendZDATA(uint32_t dwPosition) { return SendBinaryHeader(4, ZDATA, PositionHeader(dwPosition)); }

int CZmodemSession::SendZEOF(uint32_t dwPosition) { return SendBinaryHeader(4, ZEOF, PositionHeader(dwPosition)); }

int CZmodemSession::SendZABORT() { return SendHexHeader(4, ZABORT, HeaderOf(0, 0, 0, 0)); }

int CZmodemSession::SendZFIN() { return SendHexHeader(4, ZFIN, HeaderOf(0, 0, 0, 0)); }

int CZmodemSession::SendZCAN() {
    StartFrame();
    for (int n = 0; n < 5; ++n) {
        PutTxByte(CAN);
    }
    return FlushTxBuffer(true);
}

// ---- The sender's data pump ----------------------------------------------------------------------

const uint8_t* CZmodemSession::ReadPiece(uint64_t dwFilePosition, int nWanted, int& nRead) {
    const uint64_t dwAheadEnd = m_dwAheadPosition + static_cast<uint64_t>(m_nAheadCount);
    if (dwFilePosition < m_dwAheadPosition || dwFilePosition + static_cast<uint64_t>(nWanted) > dwAheadEnd) {
        // Read on from here, as far as the block goes.
        const uint64_t dwBlockEnd = static_cast<uint64_t>(m_dwBlockOffset) + m_dwBlockSize;
        const uint64_t dwLeft = dwBlockEnd > dwFilePosition ? dwBlockEnd - dwFilePosition : 0;
        const int nAhead = static_cast<int>(std::max<uint64_t>(std::min<uint64_t>(kReadAheadSize, dwLeft),
                                                               static_cast<uint64_t>(nWanted)));
        m_readAhead.resize(kReadAheadSize);
        m_dwAheadPosition = dwFilePosition;
        m_nAheadCount = g_hDBFile.ReadAt(dwFilePosition, m_readAhead.data(), std::min(nAhead, kReadAheadSize));
        if (m_nAheadCount < 0) {
            m_nAheadCount = 0;
            nRead = -1;
            return m_readAhead.data();
        }
    }
    const uint64_t dwSkip = dwFilePosition - m_dwAheadPosition;
    nRead = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(nWanted),
                                                static_cast<uint64_t>(m_nAheadCount) - dwSkip));
    return m_readAhead.data() + dwSkip;
}

int CZmodemSession::SendDataSubPacket(int nEnd) {
    const int nWanted = std::clamp(m_zs.nSubPacketLength, 1, kMaxSubPacketLength);
    const uint32_t dwPosition = m_zs.lTxFileOffset;
    const uint64_t dwFilePosition = static_cast<uint64_t>(m_dwBlockOffset) + dwPosition;
    const uint32_t dwLeft = dwPosition < m_dwBlockSize ? m_dwBlockSize - dwPosition : 0;
    const int nToRead =
        m_bEndAtShortRead ? nWanted : static_cast<int>(std::min<uint32_t>(static_cast<uint32_t>(nWanted), dwLeft));
    int nRead = 0;
    const uint8_t* pPiece = nToRead > 0 ? ReadPiece(dwFilePosition, nToRead, nRead) : nullptr;

    if (m_output.bEveryPiece) {
        WriteTraceLine(PieceTraceLine(dwFilePosition, pPiece, nRead));
    }
    ++m_zs.nSubPacket;

    if (nRead < 0 || (!m_bEndAtShortRead && nRead < nToRead)) {
        // The file ended (or failed) inside the block: nothing of this piece goes out.
        WriteTraceLinef("File read failed at 0x%08X (%d of %d bytes)", static_cast<unsigned>(dwFilePosition),
                        std::max(nRead, 0), nToRead);
        return kReadFailed;
    }
    const bool bLast = m_bEndAtShortRead ? nRead < nToRead : static_cast<uint32_t>(nRead) >= dwLeft;
    m_zs.lTxFileOffset += static_cast<uint32_t>(nRead);
    m_zs.dwBytes += static_cast<uint32_t>(nRead);
    m_zs.dwTotalBytes += static_cast<uint32_t>(nRead);
    g_dwCurrentBytes.store(m_zs.lTxFileOffset);

    if (bLast) {
        SendSubPacket(pPiece, nRead, ZCRCE);
        SendZEOF(m_zs.lTxFileOffset);
        ShowStatusf("  Send Sub Packet #%d (Last)...", m_zs.nSubPacket);
        ShowStatus("  Send ZEOF...");
        if (m_output.bLastPieceBytes) {
            WriteTraceLine(LastPieceTrace(pPiece, nRead));
        }
        ShowSubPacketLength(nRead);
        ShowTried(m_zs.dwBytes);
        ShowTransmitted(m_zs.lTxFileOffset);
        return kLastPiece;
    }
    SendSubPacket(pPiece, nRead, nEnd);
    // "  Send Sub Packet #%d (%s) : %d...", built without printf: one line per sub-packet.
    std::string strLine = "  Send Sub Packet #";
    AppendDecimal(strLine, m_zs.nSubPacket);
    strLine += nEnd == ZCRCQ ? " (ZCRCQ) : " : " (ZCRCG) : ";
    AppendDecimal(strLine, static_cast<int>(m_zs.lTxFileOffset - static_cast<uint32_t>(nRead)));
    strLine += "...";
    ShowStatus(strLine);
    ShowSubPacketLength(nRead);
    ShowTried(m_zs.dwBytes);
    ShowCps();
    ShowTransmitted(m_zs.lTxFileOffset);
    return 1;
}
