// The two CRCs of ZMODEM: CRC-16/XMODEM (polynomial 0x1021, MSB first, initial value 0, sent high
// byte first) for hex and 'A' headers and CRC-16 sub-packets; CRC-32 (reflected IEEE polynomial
// 0xEDB88320, initial value all ones, sent inverted and least significant byte first) for 'C'
// headers and CRC-32 sub-packets. Taking a CRC-32 over data and its sent CRC leaves kCrc32Residue.
#pragma once

#include <cstddef>
#include <cstdint>

extern const uint16_t g_awCrc16Table[256];
extern const uint32_t g_adwCrc32Table[256];

inline constexpr uint32_t kCrc32Initial = 0xFFFFFFFFu;
inline constexpr uint32_t kCrc32Residue = 0xDEBB20E3u;

inline uint16_t UpdateCrc16(uint16_t wCrc, uint8_t byte) {
    return static_cast<uint16_t>((wCrc << 8) ^ g_awCrc16Table[((wCrc >> 8) ^ byte) & 0xFF]);
}

inline uint32_t UpdateCrc32(uint32_t dwCrc, uint8_t byte) {
    return g_adwCrc32Table[(dwCrc ^ byte) & 0xFF] ^ (dwCrc >> 8);
}

// The CRC-16 of a run of bytes (from 0).
uint16_t Crc16Of(const uint8_t* pBytes, size_t nCount, uint16_t wCrc = 0);
// The running CRC-32 register over a run of bytes (not yet inverted).
uint32_t Crc32Update(const uint8_t* pBytes, size_t nCount, uint32_t dwCrc = kCrc32Initial);
