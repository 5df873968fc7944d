// The ISDN data packet, 1036 bytes in both directions: STX, service code, type 0x15, the packet
// number (4 bytes), the data length (2 bytes, 0 to 1024), 1024 data bytes (zero behind the data),
// the 16-bit sum of bytes 0-1032, ETX. Numbers are big-endian. The whole packet is sent, also for
// a short last one.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr size_t kDataPcSize = 1036;
inline constexpr size_t kDataPcMaxData = 1024;

struct DataPcPacket {
    uint8_t abBytes[kDataPcSize];
};

// The sum of bytes 0-1032, modulo 65536.
uint16_t DataPcChecksum(const uint8_t* pPacket);
// Fills the packet: header, the data (zeros behind it), the sum and ETX. nLength at most 1024.
void BuildDataPc(DataPcPacket& packet, uint8_t byService, uint32_t dwNumber, const uint8_t* pData, size_t nLength);

uint32_t DataPcNumber(const uint8_t* pPacket);
uint16_t DataPcLength(const uint8_t* pPacket);

// What a received packet is worth.
enum class DataPcCheck {
    Good,
    BadChecksum,
    BadLength,  // the data length field exceeds 1024
};
// Checks a whole packet of kDataPcSize bytes (its number is the caller's business).
DataPcCheck CheckDataPc(const uint8_t* pPacket);

// The 8 bytes of a DATA_ACK or DATA_NACK as the PC sends them (the ETX is left off).
inline constexpr size_t kDataAckSentSize = 8;
void BuildDataAck(uint8_t abFrame[kDataAckSentSize], uint8_t byService, bool bAck, uint32_t dwNumber);
