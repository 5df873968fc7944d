// Whether a transfer takes its link's raw fast path instead of ZMODEM: on LAN and USB links, for
// System Types 3 to 6 always, and for 0 to 2 when the character at index 6 of the system's version
// text is none of '1', '2', 'A', 'B' (an older system). Every other case goes by ZMODEM.
#pragma once

#include <cstdint>
#include <string>

// A version text too short to have a character at index 6 reads as if it ended there (a NUL at
// index 6): none of the four, so a newer system.
bool IsFastPathTaken(uint16_t wLinkCode, int nSystemType, const std::string& strVersion);
