// The Wait dialog of the upgrade tool: shown when the system has taken the image and is flashing
// it, with a picture, the message and "OK".
#pragma once

#include <string>

#include "ui/gui/WizardDialog.h"

inline constexpr int IDC_WAIT_MESSAGE = 1065;

class CWaitDlg final : public CWizardDialog {
public:
    CWaitDlg(wxWindow* pParent, const std::string& strMessage);
};
