// A modem's properties: its device path, shown and edited for the modem chosen in the Modem
// Configuration dialog.
#pragma once

#include <wx/dialog.h>

#include <string>

class wxTextCtrl;

enum : int { IDC_MODEM_DEVICE_PATH = 1023 };

class CModemPropertiesDlg final : public wxDialog {
public:
    CModemPropertiesDlg(wxWindow* pParent, const std::string& strModemName, const std::string& strPath);

    std::string Path() const;

private:
    wxTextCtrl* m_pPath = nullptr;
};
