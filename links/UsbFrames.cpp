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

std::string TerminalCharacters(const uint8_t* pFrame, int nLength) {
    if (pFrame == nullptr || nLength < kTerminalFrameExtra) {
        return std::string();
    }
    return std::string(reinterpret_cast<const char*>(pFrame + kTerminalHead),
                       static_cast<size_t>(nLength - kTerminalFrameExtra));
}

int UsbFrameLength(const uint8_t* pFrame, int nLength, const FrameRule& rule) {
    if (pFrame == nullptr || nLength < kFrameSizeNoData || nLength > kPacketBufferSize) {
        return -1;
    }
    // A frame without data is 4 bytes whatever follows; one with data is LEN + 5.
    int nFrame = kFrameSizeNoData;
    if (!IsCompletePacket(pFrame, nFrame, rule)) {
        nFrame = pFrame[3] + kFrameOverhead;
        if (nFrame > nLength || !IsCompletePacket(pFrame, nFrame, rule)) {
            return -1;
        }
    }
    return pFrame[nFrame - 1] == ETX ? nFrame : -1;
}
