// Wizard step 1: the Connection Type dialog, bound to CConnectionTypeModel.
#pragma once

#include <array>

#include "dbtool/logic/ConnectionType.h"
#include "ui/gui/RadioGroup.h"
#include "ui/gui/WizardDialog.h"

// Control ids in group order: the direction group, then the link group.
inline constexpr std::array<int, 2> kDirectionIds = {1062, 1063};
inline constexpr std::array<int, 5> kLinkIds = {1026, 1027, 1045, 1029, 1030};

class CConnectionTypeDlg final : public CWizardDialog {
public:
    explicit CConnectionTypeDlg(CConnectionTypeModel& model);

    int CheckedLink() const;
    int CheckedDirection() const;

private:
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);

    CConnectionTypeModel& m_model;
    CRadioGroup m_directions;
    CRadioGroup m_links;
};
