#include "isdn/ui/IsdnSettingsDlg.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "isdn/IsdnSettings.h"

namespace {

constexpr const char* kRowLabels[kIsdnWaitRows] = {"Line connection", "Negotiation",        "Checksum",
                                                   "Data transfer",   "Line disconnection", "Others"};
constexpr int kTraceIds[3] = {IDC_ISDN_TRACE_ALL, IDC_ISDN_TRACE_SHORT, IDC_ISDN_TRACE_MINIMUM};
constexpr const char* kTraceLabels[3] = {"Print all the details", "Print all in a short form", "Print minimum"};
constexpr int kGap = 6;

wxArrayString Items(int nFirst, int nLast) {
    wxArrayString items;
    for (int n = nFirst; n <= nLast; ++n) {
        items.Add(wxString::Format("%d", n));
    }
    return items;
}

}  // namespace

CIsdnSettingsDlg::CIsdnSettingsDlg(wxWindow* pParent)
    : wxDialog(pParent, wxID_ANY, wxString::FromUTF8(GetIsdnToolTraits().szSettingsCaption)) {
    auto* pTop = new wxBoxSizer(wxVERTICAL);
    auto* pGroups = new wxBoxSizer(wxHORIZONTAL);
    struct Group {
        const char* szTitle;
        int nFirstId;
        wxArrayString items;
        const char* szUnit;
        std::array<wxChoice*, kIsdnWaitRows>& apChoices;
    };
    Group groups[] = {{"Waiting time ( 1 ~ 60 )", IDC_ISDN_WAIT_FIRST, Items(1, kMaxWaitSeconds), "Sec.", m_apWait},
                      {"Retry count ( 0 ~ 10 )", IDC_ISDN_RETRY_FIRST, Items(0, kMaxRetryCount), "times", m_apRetry}};
    for (Group& group : groups) {
        auto* pBox = new wxStaticBoxSizer(wxVERTICAL, this, group.szTitle);
        auto* pGrid = new wxFlexGridSizer(3, kGap, kGap);
        for (int r = 0; r < kIsdnWaitRows; ++r) {
            pGrid->Add(new wxStaticText(pBox->GetStaticBox(), wxID_ANY, kRowLabels[r]), 0, wxALIGN_CENTER_VERTICAL);
            group.apChoices[size_t(r)] =
                new wxChoice(pBox->GetStaticBox(), group.nFirstId + r, wxDefaultPosition, wxDefaultSize, group.items);
            pGrid->Add(group.apChoices[size_t(r)]);
            pGrid->Add(new wxStaticText(pBox->GetStaticBox(), wxID_ANY, group.szUnit), 0, wxALIGN_CENTER_VERTICAL);
        }
        pBox->Add(pGrid, 0, wxALL, kGap);
        pGroups->Add(pBox, 0, wxALL, kGap);
    }
    pTop->Add(pGroups);

    auto* pTrace = new wxStaticBoxSizer(wxHORIZONTAL, this, "Trace data contents");
    for (size_t i = 0; i < 3; ++i) {
        m_apTrace[i] = new wxRadioButton(pTrace->GetStaticBox(), kTraceIds[i], kTraceLabels[i], wxDefaultPosition,
                                         wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        pTrace->Add(m_apTrace[i], 0, wxALL, kGap);
    }
    pTop->Add(pTrace, 0, wxLEFT | wxRIGHT | wxEXPAND, kGap * 2);

    auto* pButtons = new wxBoxSizer(wxHORIZONTAL);
    pButtons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxRIGHT, kGap);
    pButtons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxRIGHT, kGap);
    pButtons->Add(new wxButton(this, IDC_ISDN_SET_DEFAULTS, "&Set defaults"));
    pTop->Add(pButtons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, kGap * 2);
    SetSizerAndFit(pTop);

    Bind(wxEVT_BUTTON, &CIsdnSettingsDlg::OnOK, this, wxID_OK);
    Bind(wxEVT_BUTTON, &CIsdnSettingsDlg::OnSetDefaults, this, IDC_ISDN_SET_DEFAULTS);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(wxID_CANCEL); }, wxID_CANCEL);
}

int CIsdnSettingsDlg::ShowModal() {
    m_form.LoadSettings();
    MoveToControls();
    return wxDialog::ShowModal();
}

void CIsdnSettingsDlg::MoveToControls() {
    const IsdnSettingsMembers& m = m_form.members;
    for (size_t i = 0; i < 3; ++i) {
        m_apTrace[i]->SetValue(int(i) == (m.nTraceLevel == 0 || m.nTraceLevel == 2 ? m.nTraceLevel : 1));
    }
    for (size_t r = 0; r < kIsdnWaitRows; ++r) {
        m_apWait[r]->SetSelection(m.anWaitIndex[r]);
        m_apRetry[r]->SetSelection(m.anRetry[r]);
    }
}

void CIsdnSettingsDlg::TakeFromControls() {
    IsdnSettingsMembers& m = m_form.members;
    for (size_t i = 0; i < 3; ++i) {
        if (m_apTrace[i]->GetValue()) {
            m.nTraceLevel = int(i);
        }
    }
    for (size_t r = 0; r < kIsdnWaitRows; ++r) {
        m.anWaitIndex[r] = m_apWait[r]->GetSelection();
        m.anRetry[r] = m_apRetry[r]->GetSelection();
    }
}

void CIsdnSettingsDlg::OnOK(wxCommandEvent&) {
    TakeFromControls();
    if (m_form.NeedsConfirmation()) {
        CDefaultsWarningDlg warning(this);
        if (warning.ShowModal() != wxID_OK) {
            return;
        }
    }
    m_form.StoreSettings();
    Finish(wxID_OK);
}

void CIsdnSettingsDlg::Finish(int nCode) {
    SetReturnCode(nCode);
    EndDialog(nCode);
}

void CDefaultsWarningDlg::Finish(int nCode) {
    SetReturnCode(nCode);
    EndDialog(nCode);
}

void CIsdnSettingsDlg::OnSetDefaults(wxCommandEvent&) {
    m_form.SetDefaultValues();
    m_form.StoreSettings();
    MoveToControls();
}

CDefaultsWarningDlg::CDefaultsWarningDlg(wxWindow* pParent)
    : wxDialog(pParent, wxID_ANY, wxString::FromUTF8(GetIsdnToolTraits().szWarningCaption)) {
    auto* pTop = new wxBoxSizer(wxVERTICAL);
    auto* pFrame = new wxStaticBoxSizer(wxVERTICAL, this, wxString());
    for (const char* szLine : {"!! Warning !!", " The change of default values might cause",
                               "serious problems to the remote system.", "Do you want to change the default values?"}) {
        pFrame->Add(new wxStaticText(pFrame->GetStaticBox(), wxID_ANY, szLine), 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 3);
    }
    pTop->Add(pFrame, 0, wxALL | wxEXPAND, kGap * 2);
    auto* pButtons = new wxBoxSizer(wxHORIZONTAL);
    pButtons->Add(new wxButton(this, wxID_OK, "&Yes"), 0, wxRIGHT, kGap);
    auto* pNo = new wxButton(this, wxID_CANCEL, "&No");
    pNo->SetDefault();
    pButtons->Add(pNo);
    pTop->Add(pButtons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, kGap * 2);
    SetSizerAndFit(pTop);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(wxID_OK); }, wxID_OK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(wxID_CANCEL); }, wxID_CANCEL);
}
