// The link choice of the Connection Type step of both tools: the link labels, the buttons, and the
// links a model does not have.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "links/Model.h"

// In group order; the index is the Connection Type.
inline constexpr std::array<const char*, 5> kLinkLabels = {
    "ISDN Connection", "TCP Connection", "Serial Connection", "Modem Connection", "USB Connection",
};
inline constexpr const char* kSelectButtonLabel = "Select";
inline constexpr const char* kTerminateButtonLabel = "Terminate";

inline constexpr const char* kTkx80NotSupportedText = "In TKX-80 System, this type is not supported ! ";
inline constexpr const char* kOpalKoruIpNotSupportedText = "In OPAL KORU IP System, this type is not supported ! ";

// The refusal text when the model has no such link (TKX-80 and OPAL KORU IP have neither ISDN nor
// USB), else none.
std::optional<std::string> LinkRefusalOf(std::optional<Model> model, int nConnectionType);
