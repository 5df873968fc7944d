#include "dbtool/logic/ModelNames.h"

#include "links/Numbering.h"

std::optional<std::string> ModelNameOf(int nSystemType) {
    static constexpr const char* kNames[kSystemTypeCount] = {
        "TKX-900", "TKX-900 Exp", "TKX-500", "TKX-70", "OPAL KORU", "TKX-80", "OPAL KORU IP",
    };
    if (nSystemType < 0 || nSystemType >= kSystemTypeCount) {
        return std::nullopt;
    }
    return kNames[nSystemType];
}
