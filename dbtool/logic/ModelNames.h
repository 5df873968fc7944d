// The model names that the dialogs show for a System Type (the database tool's numbering).
#pragma once

#include <optional>
#include <string>

// "TKX-900", "TKX-900 Exp", ... "OPAL KORU IP"; none for a value outside 0 to 6.
std::optional<std::string> ModelNameOf(int nSystemType);
