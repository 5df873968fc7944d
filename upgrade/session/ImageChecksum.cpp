#include "upgrade/session/ImageChecksum.h"

#include <cstdio>

#include "links/JobState.h"
#include "links/StatusLog.h"
#include "upgrade/session/UpgradeJobState.h"

namespace {

constexpr size_t kChecksumPieceSize = 2000;  // the image is read in pieces of this size

}  // namespace

ImageSum SumImageBytes(const std::string& strPath) {
    ImageSum sum;
    std::FILE* file = std::fopen(strPath.c_str(), "rb");
    if (file == nullptr) {
        return sum;
    }
    uint8_t abPiece[kChecksumPieceSize];
    size_t nRead = 0;
    while ((nRead = std::fread(abPiece, 1, sizeof abPiece, file)) > 0) {
        for (size_t i = 0; i < nRead; ++i) {
            sum.wSum = static_cast<uint16_t>(sum.wSum + abPiece[i]);
        }
        sum.nTotalBytes += nRead;
    }
    sum.nFinalRead = nRead;
    // A read error would leave the sum short of the image: the image is then as good as unreadable.
    sum.bRead = std::ferror(file) == 0;
    sum.bOpened = true;
    std::fclose(file);
    return sum;
}

bool CalcImageChecksum(const std::string& strPath, uint16_t& wSum) {
    const ImageSum sum = SumImageBytes(strPath);
    if (sum.bOpened) {
        WriteTraceLinef("Calculate cheksum ... Total %d bytes, Final %d bytes :", static_cast<int>(sum.nTotalBytes),
                        static_cast<int>(sum.nFinalRead));
    }
    if (!sum.bOpened || !sum.bRead) {
        MonitorPrint(" File Open Error........\n ");
        return false;
    }
    wSum = sum.wSum;
    WriteTraceLinef("dwSum(wChecksum) = %04x(%04x)", static_cast<unsigned>(sum.wSum), static_cast<unsigned>(sum.wSum));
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
