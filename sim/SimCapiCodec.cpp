#include "sim/SimCapiCodec.h"

namespace simcapi {

uint16_t Word(const std::vector<uint8_t>& bytes, size_t nAt) {
    return nAt + 2 <= bytes.size() ? uint16_t(bytes[nAt] | (bytes[nAt + 1] << 8)) : 0;
}

uint32_t Dword(const std::vector<uint8_t>& bytes, size_t nAt) {
    return nAt + 4 <= bytes.size() ? uint32_t(Word(bytes, nAt) | (uint32_t(Word(bytes, nAt + 2)) << 16)) : 0;
}

bool ReadHeader(const std::vector<uint8_t>& bytes, Header& header) {
    if (bytes.size() < 12) {
        return false;
    }
    header = Header{Word(bytes, 0), Word(bytes, 2), bytes[4], bytes[5], Word(bytes, 6), Dword(bytes, 8)};
    return true;
}

Writer::Writer(uint16_t wApplId, uint8_t byCommand, uint8_t bySub, uint16_t wNumber, uint32_t dwAddress) {
    Word(0).Word(wApplId);
    m_bytes.push_back(byCommand);
    m_bytes.push_back(bySub);
    Word(wNumber).Dword(dwAddress);
}

Writer& Writer::Word(uint16_t w) {
    m_bytes.push_back(uint8_t(w));
    m_bytes.push_back(uint8_t(w >> 8));
    return *this;
}

Writer& Writer::Dword(uint32_t d) { return Word(uint16_t(d)).Word(uint16_t(d >> 16)); }

Writer& Writer::Qword(uint64_t q) { return Dword(uint32_t(q)).Dword(uint32_t(q >> 32)); }

Writer& Writer::EmptyStruct() {
    m_bytes.push_back(0);
    return *this;
}

std::vector<uint8_t> Writer::Finish(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> message = m_bytes;
    message[0] = uint8_t(message.size());
    message[1] = uint8_t(message.size() >> 8);
    message.insert(message.end(), data.begin(), data.end());
    return message;
}

}  // namespace simcapi
