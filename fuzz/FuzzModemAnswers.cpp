// The AT modem's answer reader on whatever bytes the line brings: an answer only ever ends at a
// line end; no bytes at all keep it from finding "OK" on a line of its own behind them; and a
// "CONNECT" line is an answer whatever rate text follows it.
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/ModemAnswerReader.h"

namespace {

bool IsLineEnd(uint8_t byte) { return byte == '\r' || byte == '\n'; }

ModemReply TakeAll(CModemAnswerReader& reader, const std::string& strBytes) {
    ModemReply last = ModemReply::None;
    for (const char c : strBytes) {
        last = reader.Take(c);
    }
    return last;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    CModemAnswerReader reader;
    std::string strRate;
    for (size_t i = 0; i < nSize; ++i) {
        const ModemReply reply = reader.Take(static_cast<char>(pData[i]));
        FUZZ_CHECK(reply == ModemReply::None || IsLineEnd(pData[i]));
        if (!IsLineEnd(pData[i]) && strRate.size() < 40) {
            strRate.push_back(static_cast<char>(pData[i]));
        }
    }
    FUZZ_CHECK(TakeAll(reader, "\r\nOK\r") == ModemReply::Ok);
    FUZZ_CHECK(TakeAll(reader, "\nCONNECT" + strRate + "\r") == ModemReply::Connect);
    return 0;
}
