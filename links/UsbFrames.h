// The frames of the USB link as one driver transfer carries them: the terminal-character frames of
// the access step (02 14 10 <count high> <count low> <characters> 03) and the packet frames of the
// maintenance protocol. A transfer is taken only when its bytes are exactly one frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "links/Frames.h"

inline constexpr int kTerminalHead = 5;  // STX, class, type, 2-byte count

// A terminal-character frame carrying the text.
std::vector<uint8_t> BuildTerminalFrame(const std::string& strText);
// The characters of a terminal-character frame of nLength bytes; false unless the bytes are
// exactly one such frame (STX, class 0x14, type 0x10, the count, the characters, ETX).
bool ParseTerminalFrame(const uint8_t* pFrame, int nLength, std::string& strText);
// Whether the nLength bytes of one transfer are exactly one packet frame by the rule, within the
// 64 bytes of a packet buffer.
bool IsOneUsbFrame(const uint8_t* pFrame, int nLength, const FrameRule& rule);
