#include "platform/ProfileKeys.h"

namespace {
// "NO_Section" keeps "NO1".."NO5", "IP_Section" "IP1".."IP5": the section name's first word.
std::string HistoryPrefix(const char* szSection) {
    const std::string strSection(szSection);
    return strSection.substr(0, strSection.find('_'));
}
}  // namespace

std::string HistoryEntryKey(const char* szSection, int nEntry) {
    return HistoryPrefix(szSection) + std::to_string(nEntry);
}

std::string HistoryOrderKey(const char* szSection) { return HistoryPrefix(szSection) + "ORDER"; }

int ReadProfileInt(const ProfileIntKey& key) { return ReadProfileInt(key, key.nDefault); }

int ReadProfileInt(const ProfileIntKey& key, int nDefault) {
    return GetProfile().GetProfileInt(key.szSection, key.szKey, nDefault);
}

bool WriteProfileInt(const ProfileIntKey& key, int nValue) {
    return GetProfile().WriteProfileInt(key.szSection, key.szKey, nValue);
}

std::string ReadProfileString(const ProfileStringKey& key) {
    return GetProfile().GetProfileString(key.szSection, key.szKey, key.szDefault);
}

bool WriteProfileString(const ProfileStringKey& key, const std::string& strValue) {
    return GetProfile().WriteProfileString(key.szSection, key.szKey, strValue);
}
