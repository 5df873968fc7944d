#include "transfer/Crc.h"

#include <array>

namespace {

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

constexpr std::array<uint16_t, 256> kCrc16 = MakeCrc16Table();
constexpr std::array<uint32_t, 256> kCrc32 = MakeCrc32Table();

template <typename T, size_t N>
constexpr auto ToCArray(const std::array<T, N>& table) {
    return table;
}

}  // namespace

#define TKX_TABLE_INIT(t)                                                                                       \
    t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10], t[11], t[12], t[13], t[14], t[15]

const uint16_t g_awCrc16Table[256] = {};
