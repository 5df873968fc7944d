#include "dbtool/gui/ConnectionTypeDlg.h"

#include <wx/sizer.h>

#include "dbtool/logic/DialogCaptions.h"
#include "transfer/ui/MessageBox.h"

CConnectionTypeDlg::CConnectionTypeDlg(CConnectionTypeModel& model)
    : CWizardDialog(kConnectionTypeCaption), m_model(model) {
    m_model.OnInitDialog();

    auto* pGroups = new wxBoxSizer(wxVERTICAL);
    pGroups->Add(m_directions.Create(this, kDirectionGroupLabel, kDirectionIds, kDirectionLabels), 0,
                 wxBOTTOM | wxEXPAND, 8);
    pGroups->Add(m_links.Create(this, kLinkGroupLabel, kLinkIds, kLinkLabels), 0, wxEXPAND);
    // "Database Up/Down Selection" is wider than the buttons below it.
    m_directions.WidenToCaption();
    m_links.WidenToCaption();
    m_directions.Check(static_cast<size_t>(m_model.m_nUpDownSelect));
    m_links.Check(static_cast<size_t>(m_model.m_nConnectionType));

    LayOutBesideButtons(pGroups, kSelectButtonLabel, kTerminateButtonLabel);

    Bind(wxEVT_BUTTON, &CConnectionTypeDlg::OnOK, this, wxID_OK);
    Bind(wxEVT_BUTTON, &CConnectionTypeDlg::OnCancel, this, wxID_CANCEL);
}

int CConnectionTypeDlg::CheckedLink() const { return m_links.CheckedIndex(); }

int CConnectionTypeDlg::CheckedDirection() const { return m_directions.CheckedIndex(); }

void CConnectionTypeDlg::OnOK(wxCommandEvent&) {
    if (const std::optional<std::string> strRefusal = m_model.OnOK(CheckedLink(), CheckedDirection())) {
        ShowMessageBox(*strRefusal, MB_OK, this);
        return;
    }
    Finish(wxID_OK);
}

void CConnectionTypeDlg::OnCancel(wxCommandEvent&) {
    m_model.OnCancel();
    Finish(wxID_CANCEL);
}
