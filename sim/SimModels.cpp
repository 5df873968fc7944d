#include "sim/SimModels.h"

namespace {

// Characters 2 and 3 of a version text name the model and its edition; character 6 the database
// size ('A': the smaller layout).
constexpr SimModel kModels[kSimSystemTypeCount] = {
    {0, "TKX-900", 0x10000000, 0x1C0000, "QV30P-A1.20"},
    {1, "TKX-900 Exp", 0x10000000, 0x305000, "QV60P-A1.20"},
    {2, "TKX-500", 0x01000000, 0xD0000, "QV90P-A1.20"},
    {3, "TKX-70", 0x01000000, 0x80000, "QV66P-A1.20"},
    {4, "OPAL KORU", 0x01000000, 0x80000, "QV84P-A1.20"},
    {5, "TKX-80", 0x01000000, 0x100000, "QV88P-A1.20"},
    {6, "OPAL KORU IP", 0x01000000, 0x100000, "QV68P-A1.20"},
};

}  // namespace

const SimModel* FindSimModel(int nSystemType) {
    if (nSystemType < 0 || nSystemType >= kSimSystemTypeCount) {
        return nullptr;
    }
    return &kModels[nSystemType];
}

std::string ForeignVersionText(int nSystemType) {
    // TKX-900 takes '3' or '8' at character 2, which TKX-80's text has; TKX-70's text suits no other
    // model's check, and TKX-900's text ('3') suits none but TKX-900.
    return nSystemType == 0 ? kModels[3].szVersion : kModels[0].szVersion;
}
