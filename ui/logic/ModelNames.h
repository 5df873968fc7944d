// The model names that the dialogs of both tools show.
#pragma once

#include <optional>
#include <string>

#include "links/Model.h"

// "TKX-900", "TKX-900 Exp", ... "OPAL KORU IP".
const char* ModelName(Model model);
// The name of a System Type as a tool numbers it; none for a value outside 0 to 6.
std::optional<std::string> ModelNameOf(SystemNumbering numbering, int nSystemType);
