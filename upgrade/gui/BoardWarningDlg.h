// The board warning of the upgrade tool's System Selection step: a title line, the body and "OK".
// "OK" closes it (the System Selection comes again); Escape and the close box go on to the
// connection type.
#pragma once

#include "ui/gui/WizardDialog.h"
#include "upgrade/logic/BoardWarning.h"

enum : int {
    IDC_BOARD_WARNING_TEXT = 1066,
    IDC_BOARD_WARNING_TITLE = 1068,
};

class CBoardWarningDlg final : public CWizardDialog {
public:
    CBoardWarningDlg(wxWindow* pParent, const BoardWarningTexts& texts);

private:
    // Escape or the close box: on to the connection type.
    void Cancel();
};
