// The maintenance protocol's frame and packet table, as constants that both the tools and a
// simulated system share (so this header includes nothing of the engine).
//
// A frame is STX, class, type, then for packets with data a LEN byte and LEN data bytes
// (numbers big-endian), then ETX: 4 bytes without data, LEN + 5 with. There is no checksum and no
// escaping; an ETX inside the data is told from the real end by the frame length rule.
#pragma once

#include <cstdint>

inline constexpr uint8_t STX = 0x02;
inline constexpr uint8_t ETX = 0x03;

// Classes (byte 1). A service's own packets carry its service code (0x11, 0x12 or 0x13) as class.
inline constexpr uint8_t CLASS_NEGO = 0x10;
inline constexpr uint8_t CLASS_SERVICE_END = 0xFF;
inline constexpr uint8_t CLASS_PACKET_FAIL = 0xEE;  // ISDN only
inline constexpr uint8_t CLASS_TERMINAL = 0x14;     // USB only

// Types (byte 2) of class CLASS_NEGO.
inline constexpr uint8_t TYPE_NEGO_START = 0x10;      // S>P, no data
inline constexpr uint8_t TYPE_SERVICE_REQ = 0x11;     // P>S, 1 byte: service code
inline constexpr uint8_t TYPE_SERVICE_ACK = 0x12;     // S>P, at least 1 byte
inline constexpr uint8_t TYPE_SERVICE_NACK = 0x13;    // S>P, at least 1 byte
inline constexpr uint8_t TYPE_VERSION_REQ = 0x14;     // P>S, no data
inline constexpr uint8_t TYPE_VERSION_INF = 0x15;     // S>P, the version text without a NUL
inline constexpr uint8_t TYPE_START_REQ = 0x16;       // P>S, 1 byte: service code
inline constexpr uint8_t TYPE_START_ACK = 0x17;       // S>P, at least 1 byte
inline constexpr uint8_t TYPE_PASSWORD_REQ = 0x18;    // P>S, 4 bytes of password, or LEN 0 for none
inline constexpr uint8_t TYPE_PASSWORD_ACK = 0x19;    // S>P, no data
inline constexpr uint8_t TYPE_PASSWORD_NACK = 0x20;   // S>P, no data
inline constexpr uint8_t TYPE_DATABASE_INF = 0x21;    // P>S, 8 bytes: block address, block size
inline constexpr uint8_t TYPE_DATABASE_RES = 0x22;    // S>P, at least 8 bytes

// Types of a service's own class (the service code).
inline constexpr uint8_t TYPE_CHECKSUM_INF = 0x10;    // P>S, 3 bytes: id, sum high, sum low
inline constexpr uint8_t TYPE_CHECKSUM_ACK = 0x11;    // S>P, at least 1 byte
inline constexpr uint8_t TYPE_CHECKSUM_NACK = 0x12;   // S>P, at least 1 byte
inline constexpr uint8_t TYPE_RESTART_REQ = 0x13;     // P>S, 1 byte (RESTART_DATA_...)
inline constexpr uint8_t TYPE_RESTART_ACK = 0x14;     // S>P, at least 1 byte
inline constexpr uint8_t TYPE_DATA_PC = 0x15;         // both, ISDN data packet without LEN
inline constexpr uint8_t TYPE_DATA_ACK = 0x16;        // both, 4 bytes: packet number (ISDN)
inline constexpr uint8_t TYPE_DATA_NACK = 0x17;       // both, 4 bytes: packet number (ISDN)
inline constexpr uint8_t TYPE_FLASH_UP_REQ = 0x18;    // P>S, no data, class 0x11 (upgrade tool)
inline constexpr uint8_t TYPE_FLASH_UP_ACK = 0x19;    // S>P, no data (upgrade tool)
inline constexpr uint8_t TYPE_FAST_DATA = 0x15;       // P>S, USB fast path: 2-byte length, data

// Types of the other classes.
inline constexpr uint8_t TYPE_SERVICE_END_INF = 0x10;  // CLASS_SERVICE_END, 2 bytes: service, restart 1/0
inline constexpr uint8_t TYPE_PACKET_FAIL = 0x10;      // CLASS_PACKET_FAIL, no data
inline constexpr uint8_t TYPE_TERMINAL_CHARS = 0x10;   // CLASS_TERMINAL, 2-byte length, characters

// The id byte of CHECKSUM_INF.
inline constexpr uint8_t CHECKSUM_ID_BOOT = 0x10;   // upgrade tool: boot ROM check, sum 00 00
inline constexpr uint8_t CHECKSUM_ID_IMAGE = 0x11;  // upgrade tool: the image's sum
inline constexpr uint8_t CHECKSUM_ID_DB = 0x12;     // database tool

// The data byte of RESTART_REQ.
inline constexpr uint8_t RESTART_DATA_DB = 0x11;       // database tool
inline constexpr uint8_t RESTART_DATA_UPGRADE = 0x10;  // upgrade tool

// Frame sizes: a frame without data, the bytes a frame with data adds to LEN, and the smallest
// frames the wait steps accept for a reply with at least one data byte and for DATABASE_RES.
inline constexpr int kFrameSizeNoData = 4;
inline constexpr int kFrameOverhead = 5;
inline constexpr int kFrameMinOneByte = 6;
inline constexpr int kFrameMinDatabaseRes = 13;

// Every frame the packet steps handle fits the wait steps' buffer.
inline constexpr int kPacketBufferSize = 64;
