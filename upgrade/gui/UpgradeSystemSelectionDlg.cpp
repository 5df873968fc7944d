#include "upgrade/gui/UpgradeSystemSelectionDlg.h"

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "ui/logic/SharedCaptions.h"
#include "upgrade/gui/BoardWarningDlg.h"
#include "upgrade/logic/UpgradeFrontEnd.h"

CUpgradeSystemSelectionDlg::CUpgradeSystemSelectionDlg(CUpgradeSystemSelectionModel& model, SystemLanguage language)
    : CWizardDialog(kUpgradeSystemSelectionCaption), m_model(model), m_language(language) {
    m_model.OnInitDialog();

    auto* pGroup = new wxStaticBoxSizer(wxVERTICAL, this, kSelectSystemGroupLabel);
    for (size_t n = 0; n < kUpgradeModelButtons.size(); ++n) {
        const ModelButton& button = kUpgradeModelButtons[n];
        m_apModels[n] = new wxRadioButton(pGroup->GetStaticBox(), kUpgradeModelIdBase + button.nSystemType,
                                          button.szLabel, wxDefaultPosition, wxDefaultSize, n == 0 ? wxRB_GROUP : 0);
        m_apModels[n]->SetValue(button.nSystemType == m_model.m_nSystemType);
        pGroup->Add(m_apModels[n], 0, wxALL, 4);
    }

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

    Bind(wxEVT_BUTTON, &CUpgradeSystemSelectionDlg::OnOK, this, wxID_OK);
    Bind(wxEVT_BUTTON, &CUpgradeSystemSelectionDlg::OnCancel, this, wxID_CANCEL);
}

int CUpgradeSystemSelectionDlg::CheckedSystemType() const {
    for (size_t n = 0; n < m_apModels.size(); ++n) {
        if (m_apModels[n]->GetValue()) {
            return kUpgradeModelButtons[n].nSystemType;
        }
    }
    return -1;
}

void CUpgradeSystemSelectionDlg::OnOK(wxCommandEvent&) {
    if (const std::optional<BoardWarningTexts> warning = m_model.OnOK(CheckedSystemType(), m_language)) {
        CBoardWarningDlg dialog(this, *warning);
        dialog.ShowModal();
    }
    Finish(wxID_OK);
}

void CUpgradeSystemSelectionDlg::OnCancel(wxCommandEvent&) {
    m_model.OnCancel();
    Finish(wxID_CANCEL);
}
