#include "isdn/IsdnFiles.h"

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
