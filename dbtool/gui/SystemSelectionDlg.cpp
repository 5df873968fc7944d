#include "dbtool/gui/SystemSelectionDlg.h"

#include "dbtool/logic/DialogCaptions.h"

CSystemSelectionDlg::CSystemSelectionDlg(CSystemSelectionModel& model)
    : CWizardDialog(kSystemSelectionCaption), m_model(model) {
    m_model.OnInitDialog();

    wxSizer* pGroup = m_models.Create(this, kSelectSystemGroupLabel, kSystemSelectionIds, kSystemSelectionLabels);
    m_models.Check(static_cast<size_t>(m_model.m_nSystemType));

    LayOutBesideButtons(pGroup, "OK", "Cancel");

    Bind(wxEVT_BUTTON, &CSystemSelectionDlg::OnOK, this, wxID_OK);
    Bind(wxEVT_BUTTON, &CSystemSelectionDlg::OnCancel, this, wxID_CANCEL);
}

int CSystemSelectionDlg::CheckedModel() const { return m_models.CheckedIndex(); }

void CSystemSelectionDlg::OnOK(wxCommandEvent&) {
    m_model.OnOK(CheckedModel());
    Finish(wxID_OK);
}

void CSystemSelectionDlg::OnCancel(wxCommandEvent&) {
    m_model.OnCancel();
    Finish(wxID_CANCEL);
}
