#include "dbtool/gui/ConnectionTypeDlg.h"

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "dbtool/logic/DialogCaptions.h"
#include "transfer/ui/MessageBox.h"

namespace {

constexpr int kGroupLabelMargin = 24;  // the box's frame and the gap before its label, both sides

template <size_t N>
wxStaticBoxSizer* MakeRadioGroup(wxWindow* pParent, const char* szLabel, const std::array<const char*, N>& labels,
                                 const std::array<int, N>& ids, std::array<wxRadioButton*, N>& apButtons) {
    auto* pGroup = new wxStaticBoxSizer(wxVERTICAL, pParent, szLabel);
    // wxGTK does not widen a group box for its label: "Database Up/Down Selection" would be cut.
    pGroup->SetMinSize(wxSize(pGroup->GetStaticBox()->GetTextExtent(szLabel).x + kGroupLabelMargin, -1));
    for (size_t n = 0; n < N; ++n) {
        apButtons[n] = new wxRadioButton(pGroup->GetStaticBox(), ids[n], labels[n], wxDefaultPosition, wxDefaultSize,
                                         n == 0 ? wxRB_GROUP : 0);
        pGroup->Add(apButtons[n], 0, wxALL, 4);
    }
    return pGroup;
}

template <size_t N>
int CheckedIndex(const std::array<wxRadioButton*, N>& apButtons) {
    for (size_t n = 0; n < N; ++n) {
        if (apButtons[n]->GetValue()) {
            return static_cast<int>(n);
        }
    }
    return -1;
}

}  // namespace

CConnectionTypeDlg::CConnectionTypeDlg(CConnectionTypeModel& model)
    : CWizardDialog(kConnectionTypeCaption), m_model(model) {
    m_model.OnInitDialog();

    auto* pGroups = new wxBoxSizer(wxVERTICAL);
    pGroups->Add(MakeRadioGroup(this, kDirectionGroupLabel, kDirectionLabels, kDirectionIds, m_apDirections), 0,
                 wxBOTTOM | wxEXPAND, 8);
    pGroups->Add(MakeRadioGroup(this, kLinkGroupLabel, kLinkLabels, kLinkIds, m_apLinks), 0, wxEXPAND);
    m_apDirections[m_model.m_nUpDownSelect]->SetValue(true);
    m_apLinks[m_model.m_nConnectionType]->SetValue(true);

    auto* pButtons = new wxBoxSizer(wxVERTICAL);
    auto* pSelect = new wxButton(this, wxID_OK, kSelectButtonLabel);
    pSelect->SetDefault();
    pButtons->Add(pSelect, 0, wxBOTTOM, 6);
    pButtons->Add(new wxButton(this, wxID_CANCEL, kTerminateButtonLabel));

    auto* pTop = new wxBoxSizer(wxHORIZONTAL);
    pTop->Add(pGroups, 1, wxALL | wxEXPAND, 10);
    pTop->Add(pButtons, 0, wxTOP | wxRIGHT, 16);
    SetSizerAndFit(pTop);
    CentreOnScreen();

    Bind(wxEVT_BUTTON, &CConnectionTypeDlg::OnOK, this, wxID_OK);
    Bind(wxEVT_BUTTON, &CConnectionTypeDlg::OnCancel, this, wxID_CANCEL);
}

int CConnectionTypeDlg::CheckedLink() const { return CheckedIndex(m_apLinks); }

int CConnectionTypeDlg::CheckedDirection() const { return CheckedIndex(m_apDirections); }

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
