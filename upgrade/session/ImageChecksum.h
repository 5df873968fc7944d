// The image checksum that the upgrade's CHECKSUM_INF carries: the 16-bit sum, wrapping at 65536,
// of every byte of the image file, its 8-byte tag included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The sum of an image read from its start in pieces until a read brings nothing; no line is logged.
struct ImageSum {
    bool bOpened = false;
    bool bRead = false;  // every read went without error
    uint16_t wSum = 0;
    uint64_t nTotalBytes = 0;
    size_t nFinalRead = 0;  // the byte count of the read that ended the loop
};
ImageSum SumImageBytes(const std::string& strPath);

// Reads the image from its start in pieces until a read brings nothing. True with the sum in wSum,
// and two trace lines: the byte count and the last read's count (0), then the sum. False, with
// " File Open Error........\n " as a status line, when the file cannot be opened or read.
bool CalcImageChecksum(const std::string& strPath, uint16_t& wSum);

// The connect step's first part on every link: g_wChecksum := 0, then the image's sum into it and
// ".(Checksum : hi lo)" logged. szFailure (when not nullptr) is logged when the sum fails.
bool ComputeSessionChecksum(const char* szFailure);
