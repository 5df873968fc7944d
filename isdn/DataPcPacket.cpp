#include "isdn/DataPcPacket.h"

#include <cstring>

#include "links/PacketTable.h"

namespace {

constexpr size_t kNumberAt = 3;
constexpr size_t kLengthAt = 7;
constexpr size_t kDataAt = 9;
constexpr size_t kSumAt = 1033;

void PutBigEndian32(uint8_t* p, uint32_t dw) {
    p[0] = uint8_t(dw >> 24);
    p[1] = uint8_t(dw >> 16);
    p[2] = uint8_t(dw >> 8);
    p[3] = uint8_t(dw);
}

}  // namespace

uint16_t DataPcChecksum(const uint8_t* pPacket) {
    uint32_t dwSum = 0;
    for (size_t i = 0; i < kSumAt; ++i) {
        dwSum += pPacket[i];
    }
    return uint16_t(dwSum);
}

void BuildDataPc(DataPcPacket& packet, uint8_t byService, uint32_t dwNumber, const uint8_t* pData, size_t nLength) {
    uint8_t* p = packet.abBytes;
    if (nLength > kDataPcMaxData) {
        nLength = kDataPcMaxData;
    }
    p[0] = STX;
    p[1] = byService;
    p[2] = TYPE_DATA_PC;
    PutBigEndian32(p + kNumberAt, dwNumber);
    p[kLengthAt] = uint8_t(nLength >> 8);
    p[kLengthAt + 1] = uint8_t(nLength);
    if (nLength > 0) {
        std::memmove(p + kDataAt, pData, nLength);
    }
    std::memset(p + kDataAt + nLength, 0, kDataPcMaxData - nLength);
    const uint16_t wSum = DataPcChecksum(p);
    p[kSumAt] = uint8_t(wSum >> 8);
    p[kSumAt + 1] = uint8_t(wSum);
    p[kDataPcSize - 1] = ETX;
}

uint32_t DataPcNumber(const uint8_t* pPacket) {
    const uint8_t* p = pPacket + kNumberAt;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint16_t DataPcLength(const uint8_t* pPacket) { return uint16_t(pPacket[kLengthAt] << 8 | pPacket[kLengthAt + 1]); }

DataPcCheck CheckDataPc(const uint8_t* pPacket) {
    const uint16_t wSum = uint16_t(pPacket[kSumAt] << 8 | pPacket[kSumAt + 1]);
    if (DataPcChecksum(pPacket) != wSum) {
        return DataPcCheck::BadChecksum;
    }
    return DataPcLength(pPacket) > kDataPcMaxData ? DataPcCheck::BadLength : DataPcCheck::Good;
}

void BuildDataAck(uint8_t abFrame[kDataAckSentSize], uint8_t byService, bool bAck, uint32_t dwNumber) {
    abFrame[0] = STX;
    abFrame[1] = byService;
    abFrame[2] = bAck ? TYPE_DATA_ACK : TYPE_DATA_NACK;
    abFrame[3] = 4;
    PutBigEndian32(abFrame + 4, dwNumber);
}
