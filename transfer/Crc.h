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

// Eight tables for taking the CRC-32 of eight bytes a step: table k gives the CRC of a byte
// followed by k zero bytes.
constexpr std::array<std::array<uint32_t, 256>, 8> MakeCrc32Slices() {
    std::array<std::array<uint32_t, 256>, 8> slices{};
    slices[0] = MakeCrc32Table();
    for (size_t k = 1; k < 8; ++k) {
        for (size_t n = 0; n < 256; ++n) {
            const uint32_t dwPrevious = slices[k - 1][n];
            slices[k][n] = (dwPrevious >> 8) ^ slices[0][dwPrevious & 0xFF];
        }
    }
    return slices;
}

}  // namespace crc_detail

inline constexpr std::array<uint16_t, 256> g_awCrc16Table = crc_detail::MakeCrc16Table();
inline constexpr std::array<uint32_t, 256> g_adwCrc32Table = crc_detail::MakeCrc32Table();
inline constexpr std::array<std::array<uint32_t, 256>, 8> g_adwCrc32Slices = crc_detail::MakeCrc32Slices();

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

// The running CRC-32 register over a run of bytes (not yet inverted for sending), eight bytes a
// step; the same value as taking them one by one.
inline uint32_t Crc32Update(const uint8_t* pBytes, size_t nCount, uint32_t dwCrc = kCrc32Initial) {
    const auto& t = g_adwCrc32Slices;
    for (; nCount >= 8; pBytes += 8, nCount -= 8) {
        const uint32_t dwLow = dwCrc ^ (static_cast<uint32_t>(pBytes[0]) | static_cast<uint32_t>(pBytes[1]) << 8 |
                                        static_cast<uint32_t>(pBytes[2]) << 16 | static_cast<uint32_t>(pBytes[3]) << 24);
        dwCrc = t[7][dwLow & 0xFF] ^ t[6][(dwLow >> 8) & 0xFF] ^ t[5][(dwLow >> 16) & 0xFF] ^ t[4][dwLow >> 24] ^
                t[3][pBytes[4]] ^ t[2][pBytes[5]] ^ t[1][pBytes[6]] ^ t[0][pBytes[7]];
    }
    for (size_t n = 0; n < nCount; ++n) {
        dwCrc = UpdateCrc32(dwCrc, pBytes[n]);
    }
    return dwCrc;
}
