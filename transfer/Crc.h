// The two CRCs of ZMODEM: CRC-16/XMODEM (polynomial 0x1021, MSB first, initial value 0, sent high
// byte first) for hex and 'A' headers and CRC-16 sub-packets; CRC-32 (reflected IEEE polynomial
// 0xEDB88320, initial value all ones, sent inverted and least significant byte first) for 'C'
// headers and CRC-32 sub-packets. Taking a CRC-32 over data and its sent CRC leaves kCrc32Residue.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace crc_detail {

constexpr std::array<uint16_t, 256> MakeCrc16Table() {
    std::array<uint16_t, 256> table{};
    for (unsigned n = 0; n < 256; ++n) {
        unsigned crc = n << 8;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1;
        }
        table[n] = static_cast<uint16_t>(crc);
    }
    return table;
}

constexpr std::array<uint32_t, 256> MakeCrc32Table() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t crc = n;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        }
        table[n] = crc;
    }
    return table;
}

}  // namespace crc_detail

inline constexpr std::array<uint16_t, 256> g_awCrc16Table = crc_detail::MakeCrc16Table();
inline constexpr std::array<uint32_t, 256> g_adwCrc32Table = crc_detail::MakeCrc32Table();

inline constexpr uint32_t kCrc32Initial = 0xFFFFFFFFu;
inline constexpr uint32_t kCrc32Residue = 0xDEBB20E3u;

inline constexpr uint16_t UpdateCrc16(uint16_t wCrc, uint8_t byte) {
    return static_cast<uint16_t>((wCrc << 8) ^ g_awCrc16Table[((wCrc >> 8) ^ byte) & 0xFF]);
}

inline constexpr uint32_t UpdateCrc32(uint32_t dwCrc, uint8_t byte) {
    return g_adwCrc32Table[(dwCrc ^ byte) & 0xFF] ^ (dwCrc >> 8);
}

// The CRC-16 of a run of bytes.
inline uint16_t Crc16Of(const uint8_t* pBytes, size_t nCount, uint16_t wCrc = 0) {
    for (size_t n = 0; n < nCount; ++n) {
        wCrc = UpdateCrc16(wCrc, pBytes[n]);
    }
    return wCrc;
}

// The running CRC-32 register over a run of bytes (not yet inverted for sending).
inline uint32_t Crc32Update(const uint8_t* pBytes, size_t nCount, uint32_t dwCrc = kCrc32Initial) {
    for (size_t n = 0; n < nCount; ++n) {
        dwCrc = UpdateCrc32(dwCrc, pBytes[n]);
    }
    return dwCrc;
}
