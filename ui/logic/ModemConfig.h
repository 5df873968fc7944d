// The Modem Configuration dialog, apart from its widgets: it lists the modems of the profile's
// "ModemDevices" section (at most 16) and stores the chosen modem's id in "ModemConf"/"Modem", from
// which the modem call takes it. "Properties" edits the chosen modem's device path.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ModemDevices.h"

inline constexpr const char* kSelectModemLabel = "Select Modem";
inline constexpr const char* kModemPropertiesLabel = "Properties";
inline constexpr const char* kNoModemText = "No Modem Available...";
inline constexpr const char* kNoModemCaption = "Warning";
inline constexpr const char* kModemDevicePathLabel = "Device path :";

class CModemConfigModel {
public:
    // Lists the modems (an entry that is not "<name>|<path>" is left out, with a trace line) and
    // chooses the stored one (position 0 when it is no longer listed); with no modem or none
    // stored, "Modem" := -1.
    void OnInitDialog();

    const std::vector<ModemDevice>& Modems() const { return m_modems; }
    // The position chosen at the opening; -1 for an empty list.
    int InitialSelection() const { return m_nInitialSelection; }

    // OK with the combo box's selection (-1: none): a selection stores its modem's id; without one
    // a stored id stays, and -1 stays -1.
    void OnOK(int nSelection);
    // The modem whose properties "Properties" opens; none: "No Modem Available...".
    std::optional<ModemDevice> PropertiesOf(int nSelection) const;
    // Stores a new device path for the modem at this position; false when it is refused.
    bool SetDevicePath(int nSelection, const std::string& strPath);

private:
    std::vector<ModemDevice> m_modems;
    int m_nInitialSelection = -1;
};
