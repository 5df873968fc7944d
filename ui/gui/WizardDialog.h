// Base of the wizard's modal dialogs: each is made for one run from the model that outlives it.
#pragma once

#include <wx/dialog.h>

class wxSizer;

class CWizardDialog : public wxDialog {
protected:
    explicit CWizardDialog(const char* szCaption, wxWindow* pParent = nullptr)
        : wxDialog(pParent, wxID_ANY, wxString::FromUTF8(szCaption)) {}

    // The layout of the steps that offer a choice: pChoices on the left, the OK button (the
    // default) above the Cancel button on the right. Fits the dialog to them and centres it.
    void LayOutBesideButtons(wxSizer* pChoices, const char* szOkLabel, const char* szCancelLabel);

    // Closes the dialog with nCode, also when a test runs it without showing it.
    void Finish(int nCode) {
        SetReturnCode(nCode);
        EndDialog(nCode);
    }
};
