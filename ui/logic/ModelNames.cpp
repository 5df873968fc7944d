#include "ui/logic/ModelNames.h"

const char* ModelName(Model model) {
    switch (model) {
        case Model::TKX900:
            return "TKX-900";
        case Model::TKX900Exp:
            return "TKX-900 Exp";
        case Model::TKX500:
            return "TKX-500";
        case Model::TKX70:
            return "TKX-70";
        case Model::OpalKoru:
            return "OPAL KORU";
        case Model::TKX80:
            return "TKX-80";
        case Model::OpalKoruIp:
            return "OPAL KORU IP";
    }
    return "";
}

std::optional<std::string> ModelNameOf(SystemNumbering numbering, int nSystemType) {
    const std::optional<Model> model = ModelOfSystemType(numbering, nSystemType);
    if (!model) {
        return std::nullopt;
    }
    return ModelName(*model);
}
