// Wizard step 0: which model the job is for. The answer lives in the profile only.
#pragma once

#include <array>

#include "links/Numbering.h"
#include "ui/logic/SharedCaptions.h"

// The model radio buttons in group order; the index is the System Type.
inline constexpr std::array<const char*, kSystemTypeCount> kSystemSelectionLabels = {
    "TKX-900", "TKX-900E", "TKX-500", "TKX-70", "OPAL KORU", "TKX-80", "OPAL KORU IP",
};

class CSystemSelectionModel {
public:
    // Index of the checked model; -1 until the dialog first opens.
    int m_nSystemType = -1;

    // m_nSystemType := "System Type" (default 0). A stored value outside 0 to 6 checks TKX-900, so
    // that one model is always checked and OK never stores an empty selection.
    void OnInitDialog();
    // Stores nChecked as "System Type" ("Version Type" := 0 for TKX-500; "DB Size Type" := 0 for
    // every model); the next step is the connection type.
    void OnOK(int nChecked);
    // Ends the program.
    void OnCancel();
};
