// The frames of the USB link as one driver transfer carries them: the terminal-character frames of
// the access step (02 14 10 <count high> <count low> <characters> 03) and the packet frames of the
// maintenance protocol. One transfer is one frame: a terminal frame's characters are the bytes
// between its 5-byte head and its 1-byte tail, and a packet frame is the length the tool's rule
// gives, at the start of the transfer (a device may pad its transfers behind it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "links/Frames.h"

inline constexpr int kTerminalHead = 5;  // STX, class, type, 2-byte count
inline constexpr int kTerminalFrameExtra = kTerminalHead + 1;

// A terminal-character frame carrying the text.
std::vector<uint8_t> BuildTerminalFrame(const std::string& strText);
// The characters of a transfer of nLength bytes read as a terminal-character frame: the bytes
// between the head and the tail, whatever the head and its count say; empty below 6 bytes.
std::string TerminalCharacters(const uint8_t* pFrame, int nLength);
// The length of the packet frame at the start of a transfer of nLength bytes (at most 64): the
// rule's length (4, or LEN + 5) when the transfer holds that many bytes and the ETX ends them;
// -1 when the transfer holds no such frame.
int UsbFrameLength(const uint8_t* pFrame, int nLength, const FrameRule& rule);
