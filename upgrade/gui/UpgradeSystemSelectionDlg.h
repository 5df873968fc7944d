// Wizard step 0 of the upgrade tool: the System Selection dialog, bound to
// CUpgradeSystemSelectionModel; its first OK with TKX-900 runs the board warning.
#pragma once

#include "ui/gui/RadioGroup.h"
#include "ui/gui/WizardDialog.h"
#include "upgrade/logic/UpgradeSystemSelection.h"

// The control id of a model's radio button is 1026 + its System Type.
inline constexpr int kUpgradeModelIdBase = 1026;

class CUpgradeSystemSelectionDlg final : public CWizardDialog {
public:
    // language: the system's, for the board warning (the program passes CurrentSystemLanguage()).
    CUpgradeSystemSelectionDlg(CUpgradeSystemSelectionModel& model, SystemLanguage language);

    // The System Type of the checked model, -1 when none is.
    int CheckedSystemType() const;

private:
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);

    CUpgradeSystemSelectionModel& m_model;
    SystemLanguage m_language;
    CRadioGroup m_models;
};
