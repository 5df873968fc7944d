// The Again dialog after a job: "&Yes" starts the wizard again, "&No" ends the program.
#pragma once

#include "ui/gui/WizardDialog.h"
#include "ui/logic/ToolFrontEnd.h"

class CAgainDlg final : public CWizardDialog {
public:
    explicit CAgainDlg(const ToolFrontEnd& tool);
};
