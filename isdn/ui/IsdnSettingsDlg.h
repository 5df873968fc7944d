// The ISDN Settings dialog of both tools, bound to CIsdnSettingsForm, and the warning it shows
// before it stores retries or waits that are neither those in effect nor the defaults. Nothing it
// changes is written to the profile.
#pragma once

#include <wx/dialog.h>

#include <array>

#include "isdn/IsdnSettingsForm.h"

class wxChoice;
class wxRadioButton;

enum : int {
    IDC_ISDN_TRACE_ALL = 1046,
    IDC_ISDN_TRACE_SHORT = 1027,
    IDC_ISDN_TRACE_MINIMUM = 1045,
    IDC_ISDN_WAIT_FIRST = 1049,   // 1049 to 1054: the waits, in row order
    IDC_ISDN_RETRY_FIRST = 1055,  // 1055 to 1060: the retries, in row order
    IDC_ISDN_SET_DEFAULTS = 3,
};

class CIsdnSettingsDlg final : public wxDialog {
public:
    explicit CIsdnSettingsDlg(wxWindow* pParent);

    int ShowModal() override;  // loads the values in effect first

private:
    void MoveToControls();
    void TakeFromControls();
    void OnOK(wxCommandEvent& event);
    void OnSetDefaults(wxCommandEvent& event);
    void Finish(int nCode);

    CIsdnSettingsForm m_form;
    std::array<wxRadioButton*, 3> m_apTrace{};
    std::array<wxChoice*, kIsdnWaitRows> m_apWait{};
    std::array<wxChoice*, kIsdnWaitRows> m_apRetry{};
};

// "&Yes" (wxID_OK) changes the values; "&No" (wxID_CANCEL, the default) keeps them.
class CDefaultsWarningDlg final : public wxDialog {
public:
    explicit CDefaultsWarningDlg(wxWindow* pParent);

private:
    void Finish(int nCode);
};
