// Base of the wizard's modal dialogs: each is made for one run from the model that outlives it.
#pragma once

#include <wx/dialog.h>

class CWizardDialog : public wxDialog {
protected:
    explicit CWizardDialog(const char* szCaption, wxWindow* pParent = nullptr)
        : wxDialog(pParent, wxID_ANY, wxString::FromUTF8(szCaption)) {}

    // Closes the dialog with nCode, also when a test runs it without showing it.
    void Finish(int nCode) {
        SetReturnCode(nCode);
        EndDialog(nCode);
    }
};
