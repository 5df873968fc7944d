#include "upgrade/session/ImageChecksum.h"

#include <filesystem>

#include "links/Frames.h"
#include "links/JobState.h"
#include "links/StatusLog.h"
#include "upgrade/session/UpgradeJobState.h"

bool CalcImageChecksum(const std::string& strPath, uint16_t& wSum) {
    std::error_code error;
    const uintmax_t nLength = std::filesystem::file_size(strPath, error);
    if (error || nLength > UINT32_MAX || !CalcFileChecksum(strPath, wSum, 0, static_cast<uint32_t>(nLength))) {
        MonitorPrint(" File Open Error........\n ");
        return false;
    }
    WriteTraceLinef("Calculate cheksum ... Total %u bytes, Final %d bytes :", static_cast<unsigned>(nLength), 0);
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
