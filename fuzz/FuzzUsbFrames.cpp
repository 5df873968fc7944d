// The USB link's frame readers on arbitrary transfers: a terminal-character frame's text is the
// bytes between its head and its tail, and a packet frame is found only at the transfer's start, as
// long as the rule says, within the bytes read and the 64 bytes of a packet buffer, ending in ETX.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "links/UsbFrames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    const int nLength = static_cast<int>(nSize > 4096 ? 4096 : nSize);
    const std::string strText = TerminalCharacters(pData, nLength);
    if (nLength >= kTerminalFrameExtra) {
        if (static_cast<int>(strText.size()) != nLength - kTerminalFrameExtra ||
            std::memcmp(strText.data(), pData + kTerminalHead, strText.size()) != 0) {
            std::abort();
        }
    } else if (!strText.empty()) {
        std::abort();
    }
    for (const FrameRule& rule : {kDbFrameRule, kUpgradeFrameRule}) {
        const int nFrame = UsbFrameLength(pData, nLength, rule);
        if (nFrame >= 0 && (nFrame < kFrameSizeNoData || nFrame > nLength || nLength > kPacketBufferSize ||
                            pData[nFrame - 1] != ETX || !IsCompletePacket(pData, nFrame, rule))) {
            std::abort();
        }
    }
    return 0;
}
