// Wizard step 0 of the upgrade tool: which model the image is for, stored in the profile in the
// upgrade tool's numbering (TKX-500 is 1, TKX-900 Exp 2). The first OK with TKX-900 in a run shows
// the board warning instead of going on: its "OK" brings this step back, its Escape or close box
// goes on to the connection type.
#pragma once

#include <array>
#include <optional>

#include "links/Model.h"
#include "upgrade/logic/BoardWarning.h"

// The radio buttons as the screen shows them, with the System Type each stores.
struct ModelButton {
    const char* szLabel;
    int nSystemType;
};
inline constexpr std::array<ModelButton, 7> kUpgradeModelButtons = {{
    {"TKX-900", 0},
    {"TKX-900E", 2},
    {"TKX-500", 1},
    {"TKX-70", 3},
    {"OPAL KORU", 4},
    {"TKX-80", 5},
    {"OPAL KORU IP", 6},
}};

class CUpgradeSystemSelectionModel {
public:
    int m_nSystemType = -1;
    bool m_bBoardWarningShown = false;  // once shown, never again while the program runs

    // m_nSystemType := "System Type" (default 0); a stored value outside 0 to 6 checks TKX-900, so
    // that OK never stores an empty selection.
    void OnInitDialog();
    // Stores nSystemType as "System Type" (nothing else). Returns the board warning to show when
    // this OK shows it (the step stays); otherwise the next step is the connection type.
    std::optional<BoardWarningTexts> OnOK(int nSystemType, SystemLanguage language);
    // Ends the program.
    void OnCancel();
};

// The board warning's Escape or close box: on to the connection type. (Its "OK" changes nothing.)
void OnBoardWarningCancel();
