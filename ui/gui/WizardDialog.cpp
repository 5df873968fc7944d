#include "ui/gui/WizardDialog.h"

#include <wx/button.h>
#include <wx/sizer.h>

void CWizardDialog::LayOutBesideButtons(wxSizer* pChoices, const char* szOkLabel, const char* szCancelLabel) {
    auto* pButtons = new wxBoxSizer(wxVERTICAL);
    auto* pOk = new wxButton(this, wxID_OK, szOkLabel);
    pOk->SetDefault();
    pButtons->Add(pOk, 0, wxBOTTOM, 6);
    pButtons->Add(new wxButton(this, wxID_CANCEL, szCancelLabel));

    auto* pTop = new wxBoxSizer(wxHORIZONTAL);
    pTop->Add(pChoices, 1, wxALL | wxEXPAND, 10);
    pTop->Add(pButtons, 0, wxTOP | wxRIGHT, 16);
    SetSizerAndFit(pTop);
    CentreOnScreen();
}
