// Wizard step 0: the System Selection dialog, bound to CSystemSelectionModel.
#pragma once

#include <array>

#include "dbtool/logic/SystemSelection.h"
#include "ui/gui/RadioGroup.h"
#include "ui/gui/WizardDialog.h"

// Control ids of the model radio buttons, in group order.
inline constexpr std::array<int, kSystemTypeCount> kSystemSelectionIds = {1026, 1045, 1027, 1028, 1029, 1030, 1031};

class CSystemSelectionDlg final : public CWizardDialog {
public:
    explicit CSystemSelectionDlg(CSystemSelectionModel& model);

    // The index of the checked model, -1 when none is.
    int CheckedModel() const;

private:
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);

    CSystemSelectionModel& m_model;
    CRadioGroup m_models;
};
