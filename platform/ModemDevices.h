// The modems a modem job can dial on: the profile's section "ModemDevices", one key per modem,
// "Modem1" to "Modem16", each holding the modem's name and its device path as "<name>|<path>":
//
//     [ModemDevices]
//     Modem1=Office modem|/dev/ttyACM0
//
// A modem's id is its key's number less one, so ids stay where they are when a key is removed.
#pragma once

#include <optional>
#include <string>
#include <vector>

inline constexpr const char* kSectionModemDevices = "ModemDevices";
inline constexpr int kMaxModemDevices = 16;

struct ModemDevice {
    int nId;
    std::string strName;
    std::string strPath;
};

struct ModemDeviceList {
    std::vector<ModemDevice> devices;    // in id order
    std::vector<std::string> malformed;  // the keys whose entry is not "<name>|<path>", both given
};

// The listed modems; an entry that is not "<name>|<path>" is left out, and the others kept.
ModemDeviceList ReadModemDevices();
// The modem with this id, when the list holds it.
std::optional<ModemDevice> FindModemDevice(int nId);
// Stores the device path of a listed modem (its name stays).
bool WriteModemDevicePath(int nId, const std::string& strPath);
