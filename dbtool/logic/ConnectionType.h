// Wizard step 1: the link and the direction (upload or download), kept in the profile only.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "ui/logic/LinkChoice.h"

inline constexpr const char* kDirectionGroupLabel = "Database Up/Down Selection";
inline constexpr std::array<const char*, 2> kDirectionLabels = {"Upload To TKX", "Download From TKX"};
inline constexpr const char* kLinkGroupLabel = "Connection Type";

class CConnectionTypeModel {
public:
    int m_nConnectionType = -1;
    int m_nUpDownSelect = -1;

    // Both from the profile (default 0). A stored value outside its group checks the group's first
    // button, so that "Select" never stores an empty choice.
    void OnInitDialog();
    // "Select": the refusal text for a link the chosen model does not have (nothing is stored, the
    // dialog stays); otherwise stores both choices, sets the next step and returns none.
    std::optional<std::string> OnOK(int nConnectionType, int nUpDownSelect);
    // "Terminate": ends the program.
    void OnCancel();
};
