#include "dbtool/gui/SystemSelectionDlg.h"

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "dbtool/logic/DialogCaptions.h"

CSystemSelectionDlg::CSystemSelectionDlg(CSystemSelectionModel& model)
    : CWizardDialog(kSystemSelectionCaption), m_model(model) {
    m_model.OnInitDialog();

    auto* pGroup = new wxStaticBoxSizer(wxVERTICAL, this, kSelectSystemGroupLabel);
    for (size_t n = 0; n < m_apModels.size(); ++n) {
        m_apModels[n] = new wxRadioButton(pGroup->GetStaticBox(), kSystemSelectionIds[n], kSystemSelectionLabels[n],
                                          wxDefaultPosition, wxDefaultSize, n == 0 ? wxRB_GROUP : 0);
        pGroup->Add(m_apModels[n], 0, wxALL, 4);
    }
    m_apModels[m_model.m_nSystemType]->SetValue(true);

    auto* pButtons = new wxBoxSizer(wxVERTICAL);
    auto* pOk = new wxButton(this, wxID_OK, "OK");
    pOk->SetDefault();
    pButtons->Add(pOk, 0, wxBOTTOM, 6);
    pButtons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));

    auto* pTop = new wxBoxSizer(wxHORIZONTAL);
    pTop->Add(pGroup, 1, wxALL | wxEXPAND, 10);
    pTop->Add(pButtons, 0, wxTOP | wxRIGHT, 16);
    SetSizerAndFit(pTop);
    CentreOnScreen();

    Bind(wxEVT_BUTTON, &CSystemSelectionDlg::OnOK, this, wxID_OK);
    Bind(wxEVT_BUTTON, &CSystemSelectionDlg::OnCancel, this, wxID_CANCEL);
}

int CSystemSelectionDlg::CheckedModel() const {
    for (size_t n = 0; n < m_apModels.size(); ++n) {
        if (m_apModels[n]->GetValue()) {
            return static_cast<int>(n);
        }
    }
    return -1;
}

void CSystemSelectionDlg::OnOK(wxCommandEvent&) {
    m_model.OnOK(CheckedModel());
    Finish(wxID_OK);
}

void CSystemSelectionDlg::OnCancel(wxCommandEvent&) {
    m_model.OnCancel();
    Finish(wxID_CANCEL);
}
