#include "ui/logic/LinkChoice.h"

#include "links/Numbering.h"

std::optional<std::string> LinkRefusalOf(std::optional<Model> model, int nConnectionType) {
    if (nConnectionType != CONN_ISDN && nConnectionType != CONN_USB) {
        return std::nullopt;
    }
    if (model == Model::TKX80) {
        return std::string(kTkx80NotSupportedText);
    }
    if (model == Model::OpalKoruIp) {
        return std::string(kOpalKoruIpNotSupportedText);
    }
    return std::nullopt;
}
