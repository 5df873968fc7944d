// The data packet checks on arbitrary bytes: a packet judged good has a data length of at most
// 1024 and its sum; a packet built from any data is judged good and carries that data.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "isdn/DataPcPacket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    if (nSize >= kDataPcSize) {
        if (CheckDataPc(pData) == DataPcCheck::Good && DataPcLength(pData) > kDataPcMaxData) {
            __builtin_trap();
        }
    }
    const size_t nLength = nSize > kDataPcMaxData ? kDataPcMaxData : nSize;
    DataPcPacket packet;
    BuildDataPc(packet, 0x12, uint32_t(nSize), pData, nLength);
    if (CheckDataPc(packet.abBytes) != DataPcCheck::Good || DataPcLength(packet.abBytes) != nLength ||
        DataPcNumber(packet.abBytes) != uint32_t(nSize) || std::memcmp(packet.abBytes + 9, pData, nLength) != 0) {
        __builtin_trap();
    }
    return 0;
}
