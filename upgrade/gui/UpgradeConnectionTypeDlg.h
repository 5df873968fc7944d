// Wizard step 1 of the upgrade tool: the Connection Type dialog, bound to
// CUpgradeConnectionTypeModel. Each click on a link shows its hint below the buttons.
#pragma once

#include <array>

#include "ui/gui/RadioGroup.h"
#include "ui/gui/WizardDialog.h"
#include "upgrade/logic/UpgradeConnectionType.h"

class wxStaticText;

// Control ids in Connection Type order (ISDN, TCP, serial, modem, USB), and the hint's.
inline constexpr std::array<int, 5> kUpgradeLinkIds = {1026, 1027, 1045, 1029, 1028};
inline constexpr int IDC_CONNECTION_HINT = 1054;

class CUpgradeConnectionTypeDlg final : public CWizardDialog {
public:
    explicit CUpgradeConnectionTypeDlg(CUpgradeConnectionTypeModel& model);

private:
    void OnLinkClicked(int nConnectionType);
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);

    CUpgradeConnectionTypeModel& m_model;
    CRadioGroup m_links;
    wxStaticText* m_pHint = nullptr;
};
