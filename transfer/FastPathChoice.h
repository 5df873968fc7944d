// Whether a transfer takes its link's raw fast path instead of ZMODEM: on LAN and USB links, for
// TKX-70, OPAL KORU, TKX-80 and OPAL KORU IP always, and for TKX-900, TKX-900 Exp and TKX-500 when
// the character at index 6 of the system's version text is none of '1', '2', 'A', 'B' (an older
// system). Every other case (no model) goes by ZMODEM.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "links/Model.h"

// A version text too short to have a character at index 6 reads as if it ended there (a NUL at
// index 6): none of the four, so a newer system.
bool IsFastPathTaken(uint16_t wLinkCode, std::optional<Model> model, const std::string& strVersion);
