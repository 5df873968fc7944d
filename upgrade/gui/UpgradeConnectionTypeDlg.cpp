#include "upgrade/gui/UpgradeConnectionTypeDlg.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "transfer/ui/MessageBox.h"
#include "transfer/ui/WxText.h"
#include "ui/logic/LinkChoice.h"
#include "upgrade/logic/UpgradeFrontEnd.h"

CUpgradeConnectionTypeDlg::CUpgradeConnectionTypeDlg(CUpgradeConnectionTypeModel& model)
    : CWizardDialog(kUpgradeConnectionTypeCaption), m_model(model) {
    m_model.OnInitDialog();

    wxSizer* pGroup = m_links.Create(this, kUpgradeLinkGroupLabel, kUpgradeLinkIds, kLinkLabels);
    m_links.OnClick([this](int nConnectionType) { OnLinkClicked(nConnectionType); });
    m_links.Check(static_cast<size_t>(m_model.m_nConnectionType));
    // Three lines of hint at most; the dialog keeps its size as the hint changes.
    m_pHint = new wxStaticText(this, IDC_CONNECTION_HINT, "", wxDefaultPosition, wxSize(300, 60), wxST_NO_AUTORESIZE);
    m_pHint->SetLabelText(ToWx(m_model.m_strInfo));

    auto* pLeft = new wxBoxSizer(wxVERTICAL);
    pLeft->Add(pGroup, 0, wxEXPAND | wxBOTTOM, 8);
    pLeft->Add(m_pHint, 0, wxEXPAND);

    LayOutBesideButtons(pLeft, kSelectButtonLabel, kTerminateButtonLabel);

    Bind(wxEVT_BUTTON, &CUpgradeConnectionTypeDlg::OnOK, this, wxID_OK);
    Bind(wxEVT_BUTTON, &CUpgradeConnectionTypeDlg::OnCancel, this, wxID_CANCEL);
}

void CUpgradeConnectionTypeDlg::OnLinkClicked(int nConnectionType) {
    m_model.OnClick(nConnectionType);
    m_pHint->SetLabelText(ToWx(m_model.m_strInfo));
}

void CUpgradeConnectionTypeDlg::OnOK(wxCommandEvent&) {
    if (const std::optional<std::string> strRefusal = m_model.OnOK()) {
        ShowMessageBox(*strRefusal, MB_OK, this);
        return;
    }
    Finish(wxID_OK);
}

void CUpgradeConnectionTypeDlg::OnCancel(wxCommandEvent&) {
    m_model.OnCancel();
    Finish(wxID_CANCEL);
}
