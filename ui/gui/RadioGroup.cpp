#include "ui/gui/RadioGroup.h"

#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include <algorithm>

namespace {
constexpr int kCaptionMargin = 24;  // the box's frame and the gap before its caption, both sides
constexpr int kButtonBorder = 4;
}  // namespace

wxSizer* CRadioGroup::Create(wxWindow* pParent, const char* szCaption, std::span<const int> anIds,
                             std::span<const char* const> aszLabels) {
    m_pGroup = new wxStaticBoxSizer(wxVERTICAL, pParent, szCaption);
    wxStaticBox* pBox = m_pGroup->GetStaticBox();
    const size_t nCount = std::min(anIds.size(), aszLabels.size());
    m_apButtons.clear();
    for (size_t n = 0; n < nCount; ++n) {
        auto* pButton = new wxRadioButton(pBox, anIds[n], aszLabels[n], wxDefaultPosition, wxDefaultSize,
                                          n == 0 ? wxRB_GROUP : 0);
        m_pGroup->Add(pButton, 0, wxALL, kButtonBorder);
        m_apButtons.push_back(pButton);
    }
    return m_pGroup;
}

void CRadioGroup::WidenToCaption() {
    wxStaticBox* pBox = m_pGroup->GetStaticBox();
    m_pGroup->SetMinSize(wxSize(pBox->GetTextExtent(pBox->GetLabel()).x + kCaptionMargin, -1));
}

void CRadioGroup::Check(size_t nIndex) {
    if (nIndex < m_apButtons.size()) {
        m_apButtons[nIndex]->SetValue(true);
    }
}

int CRadioGroup::CheckedIndex() const {
    for (size_t n = 0; n < m_apButtons.size(); ++n) {
        if (m_apButtons[n]->GetValue()) {
            return static_cast<int>(n);
        }
    }
    return -1;
}

void CRadioGroup::OnClick(const std::function<void(int nIndex)>& fnClicked) {
    for (size_t n = 0; n < m_apButtons.size(); ++n) {
        const int nIndex = static_cast<int>(n);
        m_apButtons[n]->Bind(wxEVT_RADIOBUTTON, [fnClicked, nIndex](wxCommandEvent&) { fnClicked(nIndex); });
    }
}
