#include "isdn/IsdnFiles.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

FILE* g_pPacketLog = nullptr;

std::string MakeIsdnTraceBase(const std::string& strWorkDir, int nHour, int nMinute, int nSecond) {
    char szName[32];
    std::snprintf(szName, sizeof szName, "Remote%02d%02d%02d", nHour, nMinute, nSecond);
    if (strWorkDir.empty()) {
        return szName;
    }
    const std::filesystem::path folder = std::filesystem::path(strWorkDir) / "Trace";
    std::error_code error;
    std::filesystem::create_directories(folder, error);  // an existing folder is no error
    return (folder / szName).string();
}

std::string MakeIsdnFallbackTraceBase(const std::string& strToolFolder, int nHour, int nMinute, int nSecond) {
    std::filesystem::path folder;
    if (const char* szData = std::getenv("XDG_DATA_HOME"); szData != nullptr && *szData != 0) {
        folder = szData;
    } else if (const char* szHome = std::getenv("HOME"); szHome != nullptr && *szHome != 0) {
        folder = std::filesystem::path(szHome) / ".local" / "share";
    } else {
        return MakeIsdnTraceBase("", nHour, nMinute, nSecond);
    }
    folder /= strToolFolder;
    std::error_code error;
    std::filesystem::create_directories(folder, error);  // a failure shows when the files are opened
    char szName[32];
    std::snprintf(szName, sizeof szName, "Remote%02d%02d%02d", nHour, nMinute, nSecond);
    return (folder / szName).string();
}

bool OpenPacketLog(const std::string& strBase) {
    g_pPacketLog = std::fopen((strBase + ".001").c_str(), "wb");
    return g_pPacketLog != nullptr;
}

void ClosePacketLog() {
    if (g_pPacketLog != nullptr) {
        std::fclose(g_pPacketLog);
        g_pPacketLog = nullptr;
    }
}
