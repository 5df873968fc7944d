#include "links/UsbFrames.h"

#include <algorithm>

std::vector<uint8_t> BuildTerminalFrame(const std::string& strText) {
    // Sized once and filled in place: head, text, ETX.
    std::vector<uint8_t> frame(kTerminalHead + strText.size() + 1);
    frame[0] = STX;
    frame[1] = CLASS_TERMINAL;
    frame[2] = TYPE_TERMINAL_CHARS;
    frame[3] = static_cast<uint8_t>(strText.size() >> 8);
    frame[4] = static_cast<uint8_t>(strText.size());
    std::copy(strText.begin(), strText.end(), frame.begin() + kTerminalHead);
    frame.back() = ETX;
    return frame;
}

bool ParseTerminalFrame(const uint8_t* pFrame, int nLength, std::string& strText) {
    strText.clear();
    if (pFrame == nullptr || nLength < kTerminalHead + 1 || pFrame[0] != STX || pFrame[1] != CLASS_TERMINAL ||
        pFrame[2] != TYPE_TERMINAL_CHARS) {
        return false;
    }
    const int nCount = (pFrame[3] << 8) | pFrame[4];
    if (nLength != nCount + kTerminalHead + 1 || pFrame[nLength - 1] != ETX) {
        return false;
    }
    strText.assign(reinterpret_cast<const char*>(pFrame + kTerminalHead), static_cast<size_t>(nCount));
    return true;
}

bool IsOneUsbFrame(const uint8_t* pFrame, int nLength, const FrameRule& rule) {
    return pFrame != nullptr && nLength >= kFrameSizeNoData && nLength <= kPacketBufferSize && pFrame[0] == STX &&
           pFrame[nLength - 1] == ETX && IsCompletePacket(pFrame, nLength, rule);
}
