// The USB link's frame readers on arbitrary transfers: a terminal-character frame is taken only
// when its count matches the bytes read, its text is exactly those characters, and a packet frame
// is taken only when it is one whole frame of at most 64 bytes by either tool's rule.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "links/UsbFrames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    const int nLength = static_cast<int>(nSize > 4096 ? 4096 : nSize);
    std::string strText;
    if (ParseTerminalFrame(pData, nLength, strText)) {
        if (static_cast<int>(strText.size()) != nLength - kTerminalHead - 1 ||
            std::memcmp(strText.data(), pData + kTerminalHead, strText.size()) != 0 || pData[nLength - 1] != ETX) {
            std::abort();
        }
    } else if (!strText.empty()) {
        std::abort();
    }
    for (const FrameRule& rule : {kDbFrameRule, kUpgradeFrameRule}) {
        if (IsOneUsbFrame(pData, nLength, rule)) {
            if (nLength < kFrameSizeNoData || nLength > kPacketBufferSize || pData[0] != STX ||
                pData[nLength - 1] != ETX) {
                std::abort();
            }
        }
    }
    return 0;
}
