// The sections, keys and defaults of the database tool's profile. A reading site that needs another
// default passes it explicitly (the User Information dialog reads "Connection Type" with 2).
#pragma once

#include <string>

#include "platform/Profile.h"

struct ProfileIntKey {
    const char* szSection;
    const char* szKey;
    int nDefault;
};

struct ProfileStringKey {
    const char* szSection;
    const char* szKey;
    const char* szDefault;
};

inline constexpr const char* kSectionInformation = "Information";
inline constexpr const char* kSectionUserInfo = "UserInfoConfiguration";
inline constexpr const char* kSectionCom = "COMConfiguration";
inline constexpr const char* kSectionIp = "IP_Section";
inline constexpr const char* kSectionNo = "NO_Section";
inline constexpr const char* kSectionModem = "ModemConf";

inline constexpr ProfileIntKey kProfSystemType{kSectionInformation, "System Type", 0};
inline constexpr ProfileIntKey kProfVersionType{kSectionInformation, "Version Type", 0};
inline constexpr ProfileIntKey kProfDBSizeType{kSectionInformation, "DB Size Type", 0};
inline constexpr ProfileIntKey kProfConnectionType{kSectionInformation, "Connection Type", 0};
inline constexpr ProfileIntKey kProfUpDownSelect{kSectionInformation, "UpDown Select", 0};

inline constexpr ProfileStringKey kProfDBFileName{kSectionUserInfo, "DBFileName", ".USR"};
inline constexpr ProfileStringKey kProfSystemName{kSectionUserInfo, "SystemName", ""};
inline constexpr ProfileIntKey kProfDBRange{kSectionUserInfo, "DBRange", 0};
inline constexpr ProfileIntKey kProfResetCheck{kSectionUserInfo, "ResetCheck", 0};

inline constexpr ProfileIntKey kProfPortNumber{kSectionCom, "PortNumber", 0};
inline constexpr ProfileIntKey kProfBaudRate{kSectionCom, "BaudRate", 6};

inline constexpr ProfileIntKey kProfModem{kSectionModem, "Modem", -1};

// Destination history: "NO1".."NO5" / "IP1".."IP5" and "NOORDER" / "IPORDER".
inline constexpr int kHistoryEntries = 5;
std::string HistoryEntryKey(const char* szSection, int nEntry);  // nEntry 1 to 5
std::string HistoryOrderKey(const char* szSection);

int ReadProfileInt(const ProfileIntKey& key);
int ReadProfileInt(const ProfileIntKey& key, int nDefault);
bool WriteProfileInt(const ProfileIntKey& key, int nValue);
std::string ReadProfileString(const ProfileStringKey& key);
bool WriteProfileString(const ProfileStringKey& key, const std::string& strValue);
