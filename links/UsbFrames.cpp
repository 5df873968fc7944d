#include "links/UsbFrames.h"

std::vector<uint8_t> BuildTerminalFrame(const std::string& strText) {
    std::vector<uint8_t> frame{STX, CLASS_TERMINAL, TYPE_TERMINAL_CHARS, static_cast<uint8_t>(strText.size() >> 8),
                               static_cast<uint8_t>(strText.size())};
    frame.insert(frame.end(), strText.begin(), strText.end());
    frame.push_back(ETX);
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
