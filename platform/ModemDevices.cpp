#include "platform/ModemDevices.h"

#include "platform/Format.h"
#include "platform/Profile.h"

namespace {

constexpr char kSeparator = '|';

std::string KeyOf(int nId) { return FormatText("Modem%d", nId + 1); }

std::optional<ModemDevice> ParseEntry(int nId, const std::string& strEntry) {
    const size_t nSeparator = strEntry.rfind(kSeparator);
    if (nSeparator == std::string::npos || nSeparator == 0 || nSeparator + 1 == strEntry.size()) {
        return std::nullopt;
    }
    return ModemDevice{nId, strEntry.substr(0, nSeparator), strEntry.substr(nSeparator + 1)};
}

}  // namespace

ModemDeviceList ReadModemDevices() {
    ModemDeviceList list;
    for (int nId = 0; nId < kMaxModemDevices; ++nId) {
        const std::string strEntry = GetProfile().GetProfileString(kSectionModemDevices, KeyOf(nId), "");
        if (strEntry.empty()) {
            continue;
        }
        if (std::optional<ModemDevice> device = ParseEntry(nId, strEntry)) {
            list.devices.push_back(std::move(*device));
        } else {
            list.malformed.push_back(KeyOf(nId));
        }
    }
    return list;
}

std::optional<ModemDevice> FindModemDevice(int nId) {
    for (const ModemDevice& device : ReadModemDevices().devices) {
        if (device.nId == nId) {
            return device;
        }
    }
    return std::nullopt;
}

bool WriteModemDevicePath(int nId, const std::string& strPath) {
    const std::optional<ModemDevice> device = FindModemDevice(nId);
    if (!device || strPath.empty() || strPath.find(kSeparator) != std::string::npos) {
        return false;
    }
    return GetProfile().WriteProfileString(kSectionModemDevices, KeyOf(nId), device->strName + kSeparator + strPath);
}
