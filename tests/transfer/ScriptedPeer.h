// A peer of our own for the ZMODEM engine: an in-memory link whose other end is a script. The
// script sees each write of the engine as decoded frames and answers with bytes it builds itself,
// with its own CRC and escaping code (an independent reading of the protocol, not the engine's).
// Reads never wait for real time: an empty link waits on the process clock, so tests install a
// ManualClock and time-outs cost nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "transfer/TransferLink.h"

using PeerBytes = std::vector<uint8_t>;

// ---- Building what the peer sends ------------------------------------------------------------
namespace peer {

enum class Crc { Crc16, Crc32 };
// All: every control character escaped (what a careful sender may always do). Minimal: only ZDLE,
// DLE, XON and XOFF (with or without bit 7) and a CR after '@', the least a sender must escape.
enum class Escape { All, Minimal };

uint16_t Crc16(const PeerBytes& bytes);
uint32_t Crc32(const PeerBytes& bytes);  // the value sent (already inverted)

// A hex header: "**" ZDLE 'B', type and four bytes in hex, CRC-16, CR LF|0x80, XON but after ZFIN and ZACK.
PeerBytes HexHeader(int nType, uint32_t dwPosition);
PeerBytes HexHeaderBytes(int nType, const uint8_t (&abBytes)[4]);
// A binary header with CRC-32 ('C') or CRC-16 ('A'): '*' ZDLE letter, escaped type, bytes, CRC.
PeerBytes BinaryHeader(int nType, uint32_t dwPosition, Crc crc = Crc::Crc32, Escape escape = Escape::All);
// A data sub-packet: escaped data, ZDLE end, escaped CRC over data and end.
PeerBytes SubPacket(const PeerBytes& data, int nEnd, Crc crc = Crc::Crc32, Escape escape = Escape::All);
// The ZFILE information sub-packet payload: name NUL "size mtime mode serial files bytes" NUL.
PeerBytes FileInfo(const std::string& strName, uint32_t dwSize, uint32_t dwTime);
PeerBytes Cat(std::initializer_list<PeerBytes> parts);

}  // namespace peer

// ---- What the engine sent, decoded --------------------------------------------------------------
struct PeerFrame {
    enum class Kind { HexHeader, BinaryHeader, SubPacket, Cancel, Text };
    explicit PeerFrame(Kind k) : kind(k) {}

    Kind kind;
    int nType = -1;              // headers: the frame type
    uint8_t abBytes[4] = {};     // headers: ZP0..ZP3
    char cLetter = 0;            // headers: 'B', 'A', 'C'
    bool bCrcOk = false;         // headers and sub-packets
    PeerBytes data;              // sub-packets: the data; Text: the bytes
    int nEnd = 0;                // sub-packets: 'h', 'i', 'j', 'k'
    int nCanCount = 0;           // Cancel: CAN bytes in a row
    uint32_t Position() const {
        return abBytes[0] | abBytes[1] << 8 | abBytes[2] << 16 | static_cast<uint32_t>(abBytes[3]) << 24;
    }
};

// Decodes the engine's output stream (which may split or join frames across writes).
class CPeerDecoder {
public:
    std::vector<PeerFrame> Feed(const uint8_t* pBytes, int nCount);

private:
    bool TryFrame(std::vector<PeerFrame>& frames);
    PeerBytes m_pending;
    bool m_bDataFollows = false;  // after ZSINIT, ZFILE, ZDATA: sub-packets follow the header
    bool m_bCrc32 = true;         // the CRC of those sub-packets, as their header's
};

// ---- The link ------------------------------------------------------------------------------------
class CScriptedLink final : public CTransferLink {
public:
    // Called with each frame the engine sent; returns the bytes the peer answers with.
    using Script = std::function<PeerBytes(const PeerFrame&)>;

    explicit CScriptedLink(Script script = nullptr) : m_script(std::move(script)) {}
    void SetScript(Script script) { m_script = std::move(script); }

    // Bytes the peer sends without being asked (before the engine's first write, say).
    void Send(const PeerBytes& bytes) { m_inbound.insert(m_inbound.end(), bytes.begin(), bytes.end()); }
    void SetLost(bool bLost) { m_bLost = bLost; }
    void SetBytePolls(int nPolls) { m_nBytePolls = nPolls; }
    // A line that never goes quiet (a modem's noise, a terminal's echo): whenever the peer has
    // nothing else to send, each read gets up to nPerRead bytes of the pattern, over and over. After
    // kNoiseWatchdog bytes of it the watchdog fires and the line goes quiet.
    static constexpr long kNoiseWatchdog = 1L << 20;
    void SetNoise(PeerBytes pattern, int nPerRead = 64);
    // Runs fn on the engine's thread, inside the read that brings the noise to nBytes or more.
    void AtNoise(long nBytes, std::function<void()> fn);
    long NoiseTaken() const { return m_nNoiseTaken; }

    int Write(const uint8_t* pBytes, int nCount) override;
    int Read(uint8_t* pBuffer, int nCount) override;
    int PendingInput() override { return static_cast<int>(m_inbound.size()) + (NoiseFlows() ? 1 : 0); }
    void WaitForInput(Milliseconds timeout) override;
    int DropInput() override;
    void DropOutput() override {}
    bool IsLost() override { return m_bLost || m_bWatchdogFired; }
    // The peer's watchdog: an engine that goes on and on (many writes, or waits worth hours of
    // clock time) finds the link lost, so a test ends instead of hanging.
    bool WatchdogFired() const { return m_bWatchdogFired; }
    int ByteReadPolls() const override { return m_nBytePolls; }

    // Everything the engine wrote, and as frames.
    const PeerBytes& Written() const { return m_written; }
    const std::vector<PeerFrame>& Frames() const { return m_frames; }
    // The frames of one kind and type (headers) in order.
    std::vector<PeerFrame> Headers(int nType) const;
    int DropCount() const { return m_nDrops; }

private:
    bool NoiseFlows() const { return !m_noise.empty() && !m_bWatchdogFired; }
    int ReadNoise(uint8_t* pBuffer, int nCount);

    Script m_script;
    std::deque<uint8_t> m_inbound;
    PeerBytes m_noise;
    int m_nNoisePerRead = 0;
    long m_nNoiseTaken = 0;
    long m_nNoiseHookAt = 0;
    std::function<void()> m_noiseHook;
    PeerBytes m_written;
    CPeerDecoder m_decoder;
    std::vector<PeerFrame> m_frames;
    std::atomic<bool> m_bLost{false};  // set by the test thread, read by the worker
    int m_nBytePolls = 700;
    int m_nDrops = 0;
    long m_nWrites = 0;
    long m_nWaits = 0;
    std::atomic<bool> m_bWatchdogFired{false};
};
