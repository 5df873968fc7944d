// Wizard step 1 of the upgrade tool: the link alone (there is no direction), with a hint under the
// radio buttons that follows the clicked link. "Select" refuses a link the model does not have.
#pragma once

#include <optional>
#include <string>

inline constexpr const char* kUpgradeLinkGroupLabel = "Static";

// The hint of a Connection Type; empty for a value outside 0 to 4.
std::string ConnectionHintOf(int nConnectionType);

class CUpgradeConnectionTypeModel {
public:
    int m_nConnectionType = -1;
    std::string m_strInfo;

    // "Connection Type" (default 0) and its hint. A stored value outside 0 to 4 checks ISDN, so that
    // "Select" never stores an empty choice.
    void OnInitDialog();
    // A radio button was clicked.
    void OnClick(int nConnectionType);
    // "Select", with the link the clicks left: the refusal text (the dialog stays), or none (stored,
    // next step).
    std::optional<std::string> OnOK();
    // "Terminate": ends the program.
    void OnCancel();
};
