// The ZMODEM protocol's fixed values as this engine speaks them: frame types, framing characters,
// sub-packet ends, header flags and the special values the byte readers return.
#pragma once

#include <array>
#include <cstdint>

// Frame types.
enum : int {
    ZRQINIT = 0,
    ZRINIT = 1,
    ZSINIT = 2,
    ZACK = 3,
    ZFILE = 4,
    ZSKIP = 5,
    ZNAK = 6,
    ZABORT = 7,
    ZFIN = 8,
    ZRPOS = 9,
    ZDATA = 10,
    ZEOF = 11,
};

// Framing characters.
inline constexpr uint8_t ZPAD = '*';
inline constexpr uint8_t ZDLE = 0x18;  // also CAN
inline constexpr uint8_t CAN = 0x18;
inline constexpr uint8_t XON = 0x11;
inline constexpr uint8_t XOFF = 0x13;
inline constexpr uint8_t ZBIN = 'A';     // binary header, CRC-16
inline constexpr uint8_t ZHEX = 'B';     // hex header
inline constexpr uint8_t ZBIN32 = 'C';   // binary header, CRC-32
inline constexpr uint8_t ZBINR32 = 'D';  // run-length encoded binary header (not taken)
inline constexpr uint8_t ZVBIN = 'a';    // the same three with their own length
inline constexpr uint8_t ZVHEX = 'b';
inline constexpr uint8_t ZVBIN32 = 'c';
inline constexpr uint8_t ZRUB0 = 'l';  // escaped 0x7F
inline constexpr uint8_t ZRUB1 = 'm';  // escaped 0xFF

// Sub-packet ends.
enum : int {
    ZCRCE = 'h',  // end of frame, no answer
    ZCRCG = 'i',  // more data follows, no answer
    ZCRCQ = 'j',  // more data follows, answer with ZACK
    ZCRCW = 'k',  // end of frame, answer with ZACK
};

// What ReadZdleByte returns beside data bytes: a sub-packet end with GOTOR added, or five CAN.
inline constexpr int GOTOR = 0x100;
inline constexpr int GOTCRCE = ZCRCE | GOTOR;  // 0x168
inline constexpr int GOTCRCG = ZCRCG | GOTOR;  // 0x169
inline constexpr int GOTCRCQ = ZCRCQ | GOTOR;  // 0x16A
inline constexpr int GOTCRCW = ZCRCW | GOTOR;  // 0x16B
inline constexpr int GOTCAN = CAN | GOTOR;     // 0x118

// ReadSubPacket's non-data outcomes (ReadHeader returns kBadCrc for a header that fails its CRC).
inline constexpr int kBadCrc = 'C';          // 67
inline constexpr int kSenderCancelled = 'A'; // 65: five CAN
inline constexpr int kSubPacketTimeout = 'T';// 84
inline constexpr int kGarbage = 'G';         // 71
inline constexpr int kWriteShort = 64;       // ReceiveDataSubPacket: the file write fell short

// Header flag bits. ZRINIT ZF0:
inline constexpr uint8_t CANFDX = 0x01;
inline constexpr uint8_t CANOVIO = 0x02;
inline constexpr uint8_t CANFC32 = 0x20;
inline constexpr uint8_t ESCCTL = 0x40;
// ZSINIT ZF0:
inline constexpr uint8_t TESCCTL = 0x40;
// ZRINIT ZF1:
inline constexpr uint8_t CANVHDR = 0x01;

// A header's bytes in received order: ZP0..ZP3, which are also ZF3..ZF0. A header that carries its
// own length ('b', 'a', 'c') may hold up to 16 bytes.
inline constexpr int kMaxHeaderLength = 16;
using HeaderBytes = std::array<uint8_t, kMaxHeaderLength>;
enum : int { ZP0 = 0, ZP1 = 1, ZP2 = 2, ZP3 = 3, ZF3 = 0, ZF2 = 1, ZF1 = 2, ZF0 = 3 };

// Puts a 32-bit file position into a header, least significant byte first, and takes it back.
inline void StoreHeaderPos(HeaderBytes& bytes, uint32_t dwPosition) {
    bytes[ZP0] = static_cast<uint8_t>(dwPosition);
    bytes[ZP1] = static_cast<uint8_t>(dwPosition >> 8);
    bytes[ZP2] = static_cast<uint8_t>(dwPosition >> 16);
    bytes[ZP3] = static_cast<uint8_t>(dwPosition >> 24);
}

inline uint32_t GetHeaderPos(const HeaderBytes& bytes) {
    return static_cast<uint32_t>(bytes[ZP0]) | static_cast<uint32_t>(bytes[ZP1]) << 8 |
           static_cast<uint32_t>(bytes[ZP2]) << 16 | static_cast<uint32_t>(bytes[ZP3]) << 24;
}
