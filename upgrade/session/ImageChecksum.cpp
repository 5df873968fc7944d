#include "upgrade/session/ImageChecksum.h"

#include <cstdio>

#include "links/JobState.h"
#include "links/StatusLog.h"
#include "upgrade/session/UpgradeJobState.h"

namespace {

constexpr size_t kChecksumPieceSize = 2000;  // the image is read in pieces of this size

}  // namespace

bool CalcImageChecksum(const std::string& strPath, uint16_t& wSum) {
    std::FILE* file = std::fopen(strPath.c_str(), "rb");
    if (file == nullptr) {
        MonitorPrint(" File Open Error........\n ");
        return false;
    }
    uint16_t wTotal = 0;
    uint64_t nTotalBytes = 0;
    uint8_t abPiece[kChecksumPieceSize];
    size_t nRead = 0;
    while ((nRead = std::fread(abPiece, 1, sizeof abPiece, file)) > 0) {
        for (size_t i = 0; i < nRead; ++i) {
            wTotal = static_cast<uint16_t>(wTotal + abPiece[i]);
        }
        nTotalBytes += nRead;
    }
    // A read error would leave the sum short of the image: the image is then as good as unreadable.
    const bool bReadFailed = std::ferror(file) != 0;
    WriteTraceLinef("Calculate cheksum ... Total %d bytes, Final %d bytes :", static_cast<int>(nTotalBytes),
                    static_cast<int>(nRead));
    std::fclose(file);
    if (bReadFailed) {
        MonitorPrint(" File Open Error........\n ");
        return false;
    }
    wSum = wTotal;
    WriteTraceLinef("dwSum(wChecksum) = %04x(%04x)", static_cast<unsigned>(wTotal), static_cast<unsigned>(wTotal));
    return true;
}

bool ComputeSessionChecksum(const char* szFailure) {
    g_wChecksum.store(0);
    uint16_t wSum = 0;
    if (!CalcImageChecksum(g_strDBFileName.Get(), wSum)) {
        if (szFailure != nullptr) {
            MonitorPrint(szFailure);
        }
        return false;
    }
    g_wChecksum.store(wSum);
    MonitorPrintf(".(Checksum : %02x %02x)", static_cast<unsigned>(wSum >> 8), static_cast<unsigned>(wSum & 0xFF));
    return true;
}
