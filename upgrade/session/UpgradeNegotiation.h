// The upgrade tool's part of the shared negotiation (links/Negotiation.h): the upgrade service
// 0x11; after VERSION_INF the TRVU module question (TCP link only) and the model check, without
// profile writes or file checks; then START_REQ and START_ACK, and the boot-ROM CHECKSUM_INF with
// its CHECKSUM_ACK or CHECKSUM_NACK, under the negotiation's one attempt counter.
#pragma once

#include <string>

#include "links/Negotiation.h"

extern const NegotiationTool kUpgradeNegotiation;

// The model check of the upgrade tool's System Type on the version text; a mismatch is shown in
// its message box and gives false. Nothing is written to the profile.
bool UpgradeModelFits(const std::string& strVersion);

// Whether the version text names a TKX-500 Ver3 system that may lack the TRVU module: character
// 2 is '9', character 6 '2' or 'B', and character 9 below 'G' as a signed byte. A text too short
// for character 9 does not qualify.
bool NeedsModuleWarning(const std::string& strVersion);

inline constexpr char kModuleWarningText[] =
    "For TKX-500 Ver3, please check if TKX system is installed the TRVU and select the 'OK' within a few "
    "seconds.         If not, you can select the 'Cancel' button to stop the upgrade!";
