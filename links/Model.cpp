#include "links/Model.h"

#include <array>

#include "platform/ProfileKeys.h"
#include "platform/ToolTraits.h"

namespace {

constexpr int kModelCount = 7;

// Index: System Type.
constexpr std::array<Model, kModelCount> kDatabaseNumbering = {
    Model::TKX900, Model::TKX900Exp, Model::TKX500, Model::TKX70, Model::OpalKoru, Model::TKX80, Model::OpalKoruIp,
};
constexpr std::array<Model, kModelCount> kUpgradeNumbering = {
    Model::TKX900, Model::TKX500, Model::TKX900Exp, Model::TKX70, Model::OpalKoru, Model::TKX80, Model::OpalKoruIp,
};

const std::array<Model, kModelCount>& TableOf(SystemNumbering numbering) {
    return numbering == SystemNumbering::Upgrade ? kUpgradeNumbering : kDatabaseNumbering;
}

}  // namespace

std::optional<Model> ModelOfSystemType(SystemNumbering numbering, int nSystemType) {
    if (nSystemType < 0 || nSystemType >= kModelCount) {
        return std::nullopt;
    }
    return TableOf(numbering)[static_cast<size_t>(nSystemType)];
}

int SystemTypeOfModel(SystemNumbering numbering, Model model) {
    const std::array<Model, kModelCount>& table = TableOf(numbering);
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i] == model) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::optional<Model> ModelOfSystemType(int nSystemType) {
    return ModelOfSystemType(GetToolTraits().numbering, nSystemType);
}

int SystemTypeOfModel(Model model) { return SystemTypeOfModel(GetToolTraits().numbering, model); }

std::optional<Model> ProfileModel() { return ModelOfSystemType(ReadProfileInt(kProfSystemType)); }
