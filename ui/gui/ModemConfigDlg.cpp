#include "ui/gui/ModemConfigDlg.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "transfer/ui/MessageBox.h"
#include "transfer/ui/WxText.h"
#include "ui/gui/ModemPropertiesDlg.h"
#include "ui/logic/SharedCaptions.h"

CModemConfigDlg::CModemConfigDlg() : CWizardDialog(kModemConfigCaption) {
    auto* pGroup = new wxStaticBoxSizer(wxHORIZONTAL, this, kSelectModemLabel);
    m_pModems = new wxChoice(pGroup->GetStaticBox(), IDC_MODEM_LIST, wxDefaultPosition, wxSize(260, -1));
    pGroup->Add(m_pModems, 1, wxALL | wxEXPAND, 6);
    pGroup->Add(new wxButton(pGroup->GetStaticBox(), IDC_MODEM_PROPERTIES, kModemPropertiesLabel), 0, wxALL, 6);

    auto* pTop = new wxBoxSizer(wxVERTICAL);
    pTop->Add(pGroup, 0, wxALL | wxEXPAND, 10);
    pTop->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 10);
    SetSizerAndFit(pTop);
    Centre();

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(wxID_CANCEL); }, wxID_CANCEL);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnProperties(); }, IDC_MODEM_PROPERTIES);
}

int CModemConfigDlg::ShowModal() {
    OnInitDialog();
    return wxDialog::ShowModal();
}

void CModemConfigDlg::OnInitDialog() {
    m_pModems->Clear();
    m_model.OnInitDialog();
    for (const ModemDevice& modem : m_model.Modems()) {
        m_pModems->Append(ToWx(modem.strName));
    }
    m_pModems->SetSelection(m_model.InitialSelection());
}

void CModemConfigDlg::OnOK() {
    m_model.OnOK(m_pModems->GetSelection());
    Finish(wxID_OK);
}

void CModemConfigDlg::OnProperties() {
    const int nSelection = m_pModems->GetSelection();
    const std::optional<ModemDevice> modem = m_model.PropertiesOf(nSelection);
    if (!modem) {
        ShowMessageBox({kNoModemText, kNoModemCaption, MB_OK | MB_ICONEXCLAMATION}, this);
        return;
    }
    CModemPropertiesDlg properties(this, modem->strName, modem->strPath);
    if (properties.ShowModal() == wxID_OK && !m_model.SetDevicePath(nSelection, properties.Path())) {
        ShowMessageBox({"The device path could not be stored.", kNoModemCaption, MB_OK | MB_ICONEXCLAMATION}, this);
    }
}
