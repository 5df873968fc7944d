// The upgrade tool's row of the shared windows (ui/logic/ToolFrontEnd.h), its dialog captions, and
// what its progress dialog shows at the start and the end of a job: the Wait dialog once the system
// has taken the image (in Korean when the system's version text begins "QV"), else the failure text.
#pragma once

#include <string>

#include "ui/logic/ToolFrontEnd.h"

inline constexpr const char* kUpgradeSystemSelectionCaption = "System Selection - Upgrade TKX Series System";
inline constexpr const char* kUpgradeConnectionTypeCaption = " Connection Type - Upgrade TKX Series System";
inline constexpr const char* kUpgradeUserInfoCaption = " User Information - Upgrade TKX Series System";
inline constexpr const char* kWaitCaption = " Wait - Upgrade TKX Series System";

inline constexpr const char* kUpgradeFailureText = "Fail to upgrade KQ S/W !\nSee Monitor dialog or trace file";

extern const ToolFrontEnd kUpgradeFrontEnd;

// The Wait dialog's message for the system's version text.
std::string WaitMessageFor(const std::string& strVersion);

// The job state shown when the progress dialog opens: the model name, "Unknown", "BEGINNING", zero
// counters, and the image length (from the image step) as the total.
void ResetUpgradeSessionInfo();
