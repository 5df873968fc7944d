// The Again dialog after a job: "&Yes" starts the wizard again, "&No" ends the program.
#pragma once

#include "dbtool/gui/WizardDialog.h"

class CAgainDlg final : public CWizardDialog {
public:
    CAgainDlg();
};
