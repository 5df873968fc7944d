// Text helpers of the ZMODEM file information.
#pragma once

#include <cstdint>
#include <string>

// The name part of a path: the text after its last '/', '\' or ':', or the whole path when it has
// none of them.
std::string StripPath(const std::string& strPath);

// Octal digits from the start of the text, up to the first character that is none; 0 for none.
long OctalToInt(const char* szText);

// The trace line of a data piece: "> Curr[0x%08X] " with the file position, then " %02X" for each
// of its first ten bytes.
std::string PieceTraceLine(uint64_t dwFilePosition, const uint8_t* pBytes, int nCount);

// The trace of the sender's last piece of an image: "Last sent %d bytes :", then " %02x" for each of
// its bytes, a line break before every sixteenth byte from the first on.
std::string LastPieceTrace(const uint8_t* pBytes, int nCount);
