#include "tests/transfer/ScriptedPeer.h"

#include <algorithm>
#include <utility>

#include "platform/Clock.h"

namespace peer {
namespace {

constexpr uint8_t kZdle = 0x18;

// Bit by bit, without tables: a second reading of the two CRCs.
uint16_t Crc16Update(uint16_t wCrc, uint8_t byte) {
    wCrc ^= static_cast<uint16_t>(byte << 8);
    for (int bit = 0; bit < 8; ++bit) {
        wCrc = (wCrc & 0x8000) != 0 ? static_cast<uint16_t>((wCrc << 1) ^ 0x1021) : static_cast<uint16_t>(wCrc << 1);
    }
    return wCrc;
}

uint32_t Crc32Update(uint32_t dwCrc, uint8_t byte) {
    dwCrc ^= byte;
    for (int bit = 0; bit < 8; ++bit) {
        dwCrc = (dwCrc & 1) != 0 ? (dwCrc >> 1) ^ 0xEDB88320u : dwCrc >> 1;
    }
    return dwCrc;
}

void PutEscaped(PeerBytes& out, uint8_t byte, Escape escape) {
    bool bEscape;
    if (escape == Escape::All) {
        bEscape = (byte & 0x60) == 0;
    } else {
        const uint8_t low = byte & 0x7F;
        const bool bAfterAt = !out.empty() && (out.back() & 0x7F) == '@';
        bEscape = low == 0x10 || low == 0x11 || low == 0x13 || byte == 0x18 || (low == 0x0D && bAfterAt);
    }
    if (bEscape) {
        out.insert(out.end(), {kZdle, static_cast<uint8_t>(byte ^ 0x40)});
    } else {
        out.push_back(byte);
    }
}

void PutHex(PeerBytes& out, uint8_t byte) {
    static const char kDigits[] = "0123456789abcdef";
    out.push_back(static_cast<uint8_t>(kDigits[byte >> 4]));
    out.push_back(static_cast<uint8_t>(kDigits[byte & 15]));
}

}  // namespace

uint16_t Crc16(const PeerBytes& bytes) {
    uint16_t wCrc = 0;
    for (uint8_t byte : bytes) {
        wCrc = Crc16Update(wCrc, byte);
    }
    return wCrc;
}

uint32_t Crc32(const PeerBytes& bytes) {
    uint32_t dwCrc = 0xFFFFFFFFu;
    for (uint8_t byte : bytes) {
        dwCrc = Crc32Update(dwCrc, byte);
    }
    return ~dwCrc;
}

PeerBytes HexHeaderBytes(int nType, const uint8_t (&abBytes)[4]) {
    PeerBytes out = {'*', '*', kZdle, 'B'};
    const PeerBytes covered = {static_cast<uint8_t>(nType), abBytes[0], abBytes[1], abBytes[2], abBytes[3]};
    for (uint8_t byte : covered) {
        PutHex(out, byte);
    }
    const uint16_t wCrc = Crc16(covered);
    PutHex(out, static_cast<uint8_t>(wCrc >> 8));
    PutHex(out, static_cast<uint8_t>(wCrc));
    out.insert(out.end(), {'\r', 0x8A});
    if (nType != 8 && nType != 3) {
        out.push_back(0x11);
    }
    return out;
}

PeerBytes HexHeader(int nType, uint32_t dwPosition) {
    const uint8_t abBytes[4] = {static_cast<uint8_t>(dwPosition), static_cast<uint8_t>(dwPosition >> 8),
                                static_cast<uint8_t>(dwPosition >> 16), static_cast<uint8_t>(dwPosition >> 24)};
    return HexHeaderBytes(nType, abBytes);
}

PeerBytes BinaryHeader(int nType, uint32_t dwPosition, Crc crc, Escape escape) {
    PeerBytes out = {'*', kZdle, static_cast<uint8_t>(crc == Crc::Crc32 ? 'C' : 'A')};
    const PeerBytes covered = {static_cast<uint8_t>(nType), static_cast<uint8_t>(dwPosition),
                               static_cast<uint8_t>(dwPosition >> 8), static_cast<uint8_t>(dwPosition >> 16),
                               static_cast<uint8_t>(dwPosition >> 24)};
    for (uint8_t byte : covered) {
        PutEscaped(out, byte, escape);
    }
    if (crc == Crc::Crc32) {
        const uint32_t dwCrc = Crc32(covered);
        for (int n = 0; n < 4; ++n) {
            PutEscaped(out, static_cast<uint8_t>(dwCrc >> (8 * n)), escape);
        }
    } else {
        const uint16_t wCrc = Crc16(covered);
        PutEscaped(out, static_cast<uint8_t>(wCrc >> 8), escape);
        PutEscaped(out, static_cast<uint8_t>(wCrc), escape);
    }
    return out;
}

PeerBytes SubPacket(const PeerBytes& data, int nEnd, Crc crc, Escape escape) {
    PeerBytes out;
    for (uint8_t byte : data) {
        PutEscaped(out, byte, escape);
    }
    out.insert(out.end(), {kZdle, static_cast<uint8_t>(nEnd)});
    PeerBytes covered = data;
    covered.push_back(static_cast<uint8_t>(nEnd));
    if (crc == Crc::Crc32) {
        const uint32_t dwCrc = Crc32(covered);
        for (int n = 0; n < 4; ++n) {
            PutEscaped(out, static_cast<uint8_t>(dwCrc >> (8 * n)), escape);
        }
    } else {
        const uint16_t wCrc = Crc16(covered);
        PutEscaped(out, static_cast<uint8_t>(wCrc >> 8), escape);
        PutEscaped(out, static_cast<uint8_t>(wCrc), escape);
    }
    if (nEnd == 'k') {
        out.push_back(0x11);
    }
    return out;
}

PeerBytes FileInfo(const std::string& strName, uint32_t dwSize, uint32_t dwTime) {
    PeerBytes out(strName.begin(), strName.end());
    out.push_back(0);
    char szInfo[96];
    snprintf(szInfo, sizeof szInfo, "%u %o 100644 0 1 %u", dwSize, dwTime, dwSize);
    out.insert(out.end(), szInfo, szInfo + strlen(szInfo));
    out.push_back(0);
    return out;
}

PeerBytes Cat(std::initializer_list<PeerBytes> parts) {
    PeerBytes out;
    for (const PeerBytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

}  // namespace peer

// ---- Decoding the engine's output --------------------------------------------------------------

namespace {

constexpr uint8_t kZdle = 0x18;

int HexValue(uint8_t c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// Reads one escaped byte at pos; -1 when more bytes are needed, -2 for a sub-packet end (its letter
// in nEnd).
int ReadEscaped(const PeerBytes& bytes, size_t& pos, int& nEnd) {
    if (pos >= bytes.size()) {
        return -1;
    }
    const uint8_t c = bytes[pos];
    if (c != kZdle) {
        ++pos;
        return c;
    }
    if (pos + 1 >= bytes.size()) {
        return -1;
    }
    const uint8_t next = bytes[pos + 1];
    pos += 2;
    if (next >= 'h' && next <= 'k') {
        nEnd = next;
        return -2;
    }
    if (next == 'l') {
        return 0x7F;
    }
    if (next == 'm') {
        return 0xFF;
    }
    return next ^ 0x40;
}

}  // namespace

std::vector<PeerFrame> CPeerDecoder::Feed(const uint8_t* pBytes, int nCount) {
    m_pending.insert(m_pending.end(), pBytes, pBytes + nCount);
    std::vector<PeerFrame> frames;
    while (TryFrame(frames)) {
    }
    return frames;
}

bool CPeerDecoder::TryFrame(std::vector<PeerFrame>& frames) {
    size_t pos = 0;
    if (m_bDataFollows) {
        // A sender that starts over (after a ZRPOS, or a time-out) sends a new header where a
        // sub-packet could begin: NUL padding, then '*' ZDLE and a binary header's letter.
        size_t nHeader = 0;
        while (nHeader < m_pending.size() && m_pending[nHeader] == 0) {
            ++nHeader;
        }
        if (nHeader + 2 >= m_pending.size()) {
            if (nHeader == m_pending.size() || m_pending[nHeader] == '*') {
                return false;  // cannot tell yet
            }
        } else if (m_pending[nHeader] == '*' && m_pending[nHeader + 1] == kZdle &&
                   (m_pending[nHeader + 2] == 'A' || m_pending[nHeader + 2] == 'C')) {
            m_bDataFollows = false;
            return true;
        }
        PeerFrame frame(PeerFrame::Kind::SubPacket);
        int nEnd = 0;
        for (;;) {
            const int c = ReadEscaped(m_pending, pos, nEnd);
            if (c == -1) {
                return false;
            }
            if (c == -2) {
                break;
            }
            frame.data.push_back(static_cast<uint8_t>(c));
        }
        PeerBytes crc;
        while (crc.size() < (m_bCrc32 ? 4u : 2u)) {
            int nIgnored = 0;
            const int c = ReadEscaped(m_pending, pos, nIgnored);
            if (c < 0) {
                return false;
            }
            crc.push_back(static_cast<uint8_t>(c));
        }
        PeerBytes covered = frame.data;
        covered.push_back(static_cast<uint8_t>(nEnd));
        if (m_bCrc32) {
            const uint32_t dwCrc = peer::Crc32(covered);
            frame.bCrcOk = crc == PeerBytes{static_cast<uint8_t>(dwCrc), static_cast<uint8_t>(dwCrc >> 8),
                                            static_cast<uint8_t>(dwCrc >> 16), static_cast<uint8_t>(dwCrc >> 24)};
        } else {
            const uint16_t wCrc = peer::Crc16(covered);
            frame.bCrcOk = crc == PeerBytes{static_cast<uint8_t>(wCrc >> 8), static_cast<uint8_t>(wCrc)};
        }
        frame.nEnd = nEnd;
        m_bDataFollows = nEnd == 'i' || nEnd == 'j';
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<long>(pos));
        frames.push_back(std::move(frame));
        return true;
    }

    // Between frames: line noise that carries nothing (NUL padding, XON, "rz\r") is passed over.
    while (pos < m_pending.size() && m_pending[pos] != '*' && m_pending[pos] != kZdle && m_pending[pos] != 'O') {
        ++pos;
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<long>(pos));
    pos = 0;
    if (m_pending.empty()) {
        return false;
    }
    if (m_pending[0] == 'O') {
        PeerFrame frame(PeerFrame::Kind::Text);
        frame.data.push_back('O');
        m_pending.erase(m_pending.begin());
        frames.push_back(std::move(frame));
        return true;
    }
    if (m_pending[0] == kZdle) {
        PeerFrame frame(PeerFrame::Kind::Cancel);
        while (pos < m_pending.size() && m_pending[pos] == kZdle) {
            ++pos;
        }
        frame.nCanCount = static_cast<int>(pos);
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<long>(pos));
        frames.push_back(std::move(frame));
        return true;
    }
    // '*' ... ZDLE letter
    while (pos < m_pending.size() && m_pending[pos] == '*') {
        ++pos;
    }
    if (pos + 1 >= m_pending.size()) {
        return false;
    }
    if (m_pending[pos] != kZdle) {
        m_pending.erase(m_pending.begin());
        return true;
    }
    const char cLetter = static_cast<char>(m_pending[pos + 1]);
    pos += 2;
    PeerFrame frame(cLetter == 'B' ? PeerFrame::Kind::HexHeader : PeerFrame::Kind::BinaryHeader);
    frame.cLetter = cLetter;
    PeerBytes covered;
    if (cLetter == 'B') {
        if (pos + 16 > m_pending.size()) {
            return false;
        }
        PeerBytes values;
        for (int n = 0; n < 7; ++n) {
            const int nHigh = HexValue(m_pending[pos + 2 * n]);
            const int nLow = HexValue(m_pending[pos + 2 * n + 1]);
            values.push_back(static_cast<uint8_t>(nHigh < 0 || nLow < 0 ? 0 : nHigh << 4 | nLow));
        }
        pos += 14;
        const bool bLineEnd = m_pending[pos] == '\r' && m_pending[pos + 1] == 0x8A;
        pos += 2;
        covered.assign(values.begin(), values.begin() + 5);
        const uint16_t wCrc = peer::Crc16(covered);
        frame.bCrcOk = bLineEnd && values[5] == (wCrc >> 8) && values[6] == (wCrc & 0xFF);
    } else {
        const size_t nCrcBytes = cLetter == 'C' ? 4 : 2;
        PeerBytes values;
        while (values.size() < 5 + nCrcBytes) {
            int nIgnored = 0;
            const int c = ReadEscaped(m_pending, pos, nIgnored);
            if (c < 0) {
                return false;
            }
            values.push_back(static_cast<uint8_t>(c));
        }
        covered.assign(values.begin(), values.begin() + 5);
        if (cLetter == 'C') {
            const uint32_t dwCrc = peer::Crc32(covered);
            frame.bCrcOk = values[5] == static_cast<uint8_t>(dwCrc) && values[6] == static_cast<uint8_t>(dwCrc >> 8) &&
                           values[7] == static_cast<uint8_t>(dwCrc >> 16) &&
                           values[8] == static_cast<uint8_t>(dwCrc >> 24);
        } else {
            const uint16_t wCrc = peer::Crc16(covered);
            frame.bCrcOk = values[5] == (wCrc >> 8) && values[6] == (wCrc & 0xFF);
        }
        m_bCrc32 = cLetter == 'C';
    }
    frame.nType = covered[0];
    std::copy(covered.begin() + 1, covered.begin() + 5, frame.abBytes);
    // ZSINIT, ZFILE and ZDATA headers are followed by data sub-packets.
    m_bDataFollows = frame.kind == PeerFrame::Kind::BinaryHeader && (frame.nType == 2 || frame.nType == 4 || frame.nType == 10);
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<long>(pos));
    frames.push_back(std::move(frame));
    return true;
}

// ---- The link ----------------------------------------------------------------------------------

namespace {
constexpr long kWatchdogWrites = 10000;
constexpr long kWatchdogWaits = 2000000;  // 5 ms each: close to three hours of clock time
}  // namespace

void CScriptedLink::WaitForInput(Milliseconds timeout) {
    if (++m_nWaits > kWatchdogWaits) {
        m_bWatchdogFired = true;
    }
    CTransferLink::WaitForInput(timeout);
}

int CScriptedLink::Write(const uint8_t* pBytes, int nCount) {
    if (++m_nWrites > kWatchdogWrites) {
        m_bWatchdogFired = true;
        return 0;
    }
    m_written.insert(m_written.end(), pBytes, pBytes + nCount);
    for (const PeerFrame& frame : m_decoder.Feed(pBytes, nCount)) {
        m_frames.push_back(frame);
        if (m_script) {
            Send(m_script(frame));
        }
    }
    return 1;
}

void CScriptedLink::SetNoise(PeerBytes pattern, int nPerRead) {
    m_noise = std::move(pattern);
    m_nNoisePerRead = nPerRead;
}

void CScriptedLink::AtNoise(long nBytes, std::function<void()> fn) {
    m_nNoiseHookAt = nBytes;
    m_noiseHook = std::move(fn);
}

int CScriptedLink::ReadNoise(uint8_t* pBuffer, int nCount) {
    if (!NoiseFlows()) {
        return 0;
    }
    const int nTaken = std::min(nCount, m_nNoisePerRead);
    for (int n = 0; n < nTaken; ++n) {
        pBuffer[n] = m_noise[static_cast<size_t>(m_nNoiseTaken + n) % m_noise.size()];
    }
    m_nNoiseTaken += nTaken;
    if (m_nNoiseTaken >= kNoiseWatchdog) {
        m_bWatchdogFired = true;
    }
    if (m_noiseHook && m_nNoiseTaken >= m_nNoiseHookAt) {
        std::exchange(m_noiseHook, nullptr)();
    }
    return nTaken;
}

int CScriptedLink::Read(uint8_t* pBuffer, int nCount) {
    if (m_inbound.empty()) {
        return ReadNoise(pBuffer, nCount);
    }
    const int nTaken = std::min(nCount, static_cast<int>(m_inbound.size()));
    std::copy(m_inbound.begin(), m_inbound.begin() + nTaken, pBuffer);
    m_inbound.erase(m_inbound.begin(), m_inbound.begin() + nTaken);
    return nTaken;
}

int CScriptedLink::DropInput() {
    ++m_nDrops;
    const int nDropped = static_cast<int>(m_inbound.size());
    m_inbound.clear();
    return nDropped;
}

std::vector<PeerFrame> CScriptedLink::Headers(int nType) const {
    std::vector<PeerFrame> headers;
    for (const PeerFrame& frame : m_frames) {
        if ((frame.kind == PeerFrame::Kind::HexHeader || frame.kind == PeerFrame::Kind::BinaryHeader) &&
            frame.nType == nType) {
            headers.push_back(frame);
        }
    }
    return headers;
}
