// The few pieces of CAPI 2.0 message coding the simulated controller needs: the 8-byte header
// (length, application id, command, subcommand, message number), little-endian integers and empty
// structs. The data of a DATA_B3 message follows the message bytes, as a remote CAPI link sends it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace simcapi {

inline constexpr uint8_t kAlert = 0x01, kConnect = 0x02, kConnectActive = 0x03, kDisconnect = 0x04,
                         kListen = 0x05, kInfo = 0x08, kConnectB3 = 0x82, kConnectB3Active = 0x83,
                         kDisconnectB3 = 0x84, kDataB3 = 0x86;
inline constexpr uint8_t kReq = 0x80, kConf = 0x81, kInd = 0x82, kResp = 0x83;


uint16_t Word(const std::vector<uint8_t>& bytes, size_t nAt);
uint32_t Dword(const std::vector<uint8_t>& bytes, size_t nAt);

struct Header {
    uint16_t wLength = 0;
    uint16_t wApplId = 0;
    uint8_t byCommand = 0;
    uint8_t bySub = 0;
    uint16_t wNumber = 0;
    uint32_t dwAddress = 0;
};
// False when the bytes are shorter than header and address.
bool ReadHeader(const std::vector<uint8_t>& bytes, Header& header);

// A message under construction: header fields first, parameters appended, length set by Finish.
class Writer {
public:
    Writer(uint16_t wApplId, uint8_t byCommand, uint8_t bySub, uint16_t wNumber, uint32_t dwAddress);
    Writer& Word(uint16_t w);
    Writer& Dword(uint32_t d);
    Writer& Qword(uint64_t q);
    Writer& EmptyStruct();
    // The message, its length field set, followed by the data when there is any.
    std::vector<uint8_t> Finish(const std::vector<uint8_t>& data = {});

private:
    std::vector<uint8_t> m_bytes;
};

}  // namespace simcapi
