// The models the simulated system can be: where each keeps its database, how large an image it
// holds, and the software version text it reports by default.
#pragma once

#include <cstdint>
#include <string>

struct SimModel {
    int nSystemType;          // the database tool's numbering, 0 to 6
    const char* szName;       // "TKX-70"
    uint32_t dwBaseAddress;   // where the database begins in the system's memory
    // The image covers every block that the PC's range tables can ask of this model (the largest
    // range of any DB Size Type), so any block the PC names lies inside it.
    uint32_t dwImageSize;
    const char* szVersion;    // the default version text: the model's code at characters 2 and 3
};

inline constexpr int kSimSystemTypeCount = 7;

// The model of a System Type, or nullptr outside 0 to 6.
const SimModel* FindSimModel(int nSystemType);
// A version text that the PC's model check refuses for nSystemType: another model's default text.
std::string ForeignVersionText(int nSystemType);
