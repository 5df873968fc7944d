// The Modem Configuration dialog, bound to CModemConfigModel: the modems in a drop-down list, the
// chosen one's "Properties", OK and Cancel. Run modally at each Start of a modem job.
#pragma once

#include "ui/gui/WizardDialog.h"
#include "ui/logic/ModemConfig.h"

class wxChoice;

enum : int { IDC_MODEM_LIST = 1021, IDC_MODEM_PROPERTIES = 1022 };

class CModemConfigDlg final : public CWizardDialog {
public:
    CModemConfigDlg();

    // wxID_OK when the choice was confirmed, else wxID_CANCEL.
    int ShowModal() override;

private:
    void OnInitDialog();
    void OnOK();
    void OnProperties();

    CModemConfigModel m_model;
    wxChoice* m_pModems = nullptr;
};
