#include "ui/gui/RemoteSiteBox.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "transfer/ui/WxText.h"

namespace {
constexpr int kGap = 6;
}  // namespace

wxSizer* CRemoteSiteBox::Create(wxWindow* pParent, const RemoteSiteIds& ids) {
    auto* pRemote = new wxStaticBoxSizer(wxVERTICAL, pParent, kRemoteSiteGroupLabel);
    wxWindow* pBox = pRemote->GetStaticBox();
    auto* pForm = new wxFlexGridSizer(2, kGap, kGap);
    pForm->AddGrowableCol(1);
    m_pDestinationLabel =
        new wxStaticText(pBox, ids.nDestinationLabel, "", wxDefaultPosition, wxSize(120, -1), wxST_NO_AUTORESIZE);
    pForm->Add(m_pDestinationLabel, 0, wxALIGN_CENTER_VERTICAL);
    m_pDestination =
        new wxComboBox(pBox, ids.nDestination, "", wxDefaultPosition, wxDefaultSize, 0, nullptr, wxCB_DROPDOWN);
    pForm->Add(m_pDestination, 1, wxEXPAND);
    pForm->Add(new wxStaticText(pBox, wxID_ANY, kSerialPortLabel), 0, wxALIGN_CENTER_VERTICAL);
    m_pPort = new wxChoice(pBox, ids.nPort);
    for (const char* szPort : kPortItems) {
        m_pPort->Append(szPort);
    }
    pForm->Add(m_pPort, 1, wxEXPAND);
    pForm->Add(new wxStaticText(pBox, wxID_ANY, kBaudRateLabel), 0, wxALIGN_CENTER_VERTICAL);
    m_pBaud = new wxChoice(pBox, ids.nBaud);
    pForm->Add(m_pBaud, 1, wxEXPAND);
    pRemote->Add(pForm, 1, wxALL | wxEXPAND, kGap);
    m_pSettings = new wxButton(pBox, ids.nSettings, kSettingsButtonLabel);
    pRemote->Add(m_pSettings, 0, wxALL | wxALIGN_RIGHT, kGap);
    return pRemote;
}

void CRemoteSiteBox::Show(const CUserInfoFormModel& model) {
    m_pDestinationLabel->SetLabelText(ToWx(model.m_strDestinationLabel));
    m_pDestination->Clear();
    for (const std::string& strItem : model.m_astrHistoryItems) {
        m_pDestination->Append(ToWx(strItem));
    }
    if (model.m_nHistorySelection >= 0) {
        m_pDestination->SetSelection(model.m_nHistorySelection);
    } else {
        m_pDestination->ChangeValue(ToWx(model.m_strDestination));
    }
    if (model.m_nPortIndex >= 0 && model.m_nPortIndex < static_cast<int>(m_pPort->GetCount())) {
        m_pPort->SetSelection(model.m_nPortIndex);
    }
    m_pBaud->Clear();
    for (const std::string& strItem : model.m_astrBaudItems) {
        m_pBaud->Append(ToWx(strItem));
    }
    m_pBaud->SetSelection(model.m_nBaudSelection);

    m_pDestination->Enable(model.m_enables.bDestination);
    m_pPort->Enable(model.m_enables.bPort);
    m_pBaud->Enable(model.m_enables.bBaud);
    m_pSettings->Enable(model.m_enables.bSettings);
}

void CRemoteSiteBox::TakeEntries(UserInfoFormEntries& entries) const {
    entries.strDestination = FromWx(m_pDestination->GetValue());
    entries.nPortIndex = m_pPort->GetSelection();
    entries.nBaudIndex = m_pBaud->GetSelection();
}
