// The seven models of the TKX family, and the one place where a tool's "System Type" number
// becomes a model. The two tools number the models differently in their profiles (the upgrade
// tool swaps 1 and 2); everything past this edge (model checks, fast-path choice, pacing, names,
// waits) asks about the model, never about a tool's number.
#pragma once

#include <optional>

#include "platform/ToolTraits.h"

enum class Model { TKX900, TKX900Exp, TKX500, TKX70, OpalKoru, TKX80, OpalKoruIp };

// The model of a System Type under a numbering; none for a value outside 0 to 6.
std::optional<Model> ModelOfSystemType(SystemNumbering numbering, int nSystemType);
// The System Type a numbering gives a model (what a dialog stores).
int SystemTypeOfModel(SystemNumbering numbering, Model model);

// The same for the running tool (its ToolTraits), and the model of the profile's "System Type".
std::optional<Model> ModelOfSystemType(int nSystemType);
int SystemTypeOfModel(Model model);
std::optional<Model> ProfileModel();
