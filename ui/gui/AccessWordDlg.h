// Asks for the access word (six lower-case letters that answer the system's "PASSWORD: " prompt on
// serial, modem and USB links) when a job on such a link starts and none is stored. The entry is
// masked; the word is handed to the caller once and never shown or logged.
#pragma once

#include <string>

#include "ui/gui/WizardDialog.h"

class wxTextCtrl;

inline constexpr int IDC_ACCESS_WORD = 1100;
inline constexpr const char* kAccessWordPromptText =
    "The system asks for its access word on this link.\nEnter the access word (six lower-case letters):";
inline constexpr const char* kAccessWordInvalidText = "The access word must be six lower-case letters (a to z).";

class CAccessWordDlg final : public CWizardDialog {
public:
    CAccessWordDlg(wxWindow* pParent, const char* szCaption);

    // The word entered (valid once the dialog has closed with OK); the entry is cleared.
    std::string TakeWord();

private:
    void OnOK(wxCommandEvent& event);

    wxTextCtrl* m_pWord = nullptr;
};
