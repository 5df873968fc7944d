#include "upgrade/gui/UpgradeSystemSelectionDlg.h"

#include <array>

#include "ui/logic/SharedCaptions.h"
#include "upgrade/gui/BoardWarningDlg.h"
#include "upgrade/logic/UpgradeFrontEnd.h"

namespace {

// The model buttons' control ids and captions, in screen order.
constexpr std::array<int, kUpgradeModelButtons.size()> kModelIds = [] {
    std::array<int, kUpgradeModelButtons.size()> anIds{};
    for (size_t n = 0; n < anIds.size(); ++n) {
        anIds[n] = kUpgradeModelIdBase + kUpgradeModelButtons[n].nSystemType;
    }
    return anIds;
}();
constexpr std::array<const char*, kUpgradeModelButtons.size()> kModelLabels = [] {
    std::array<const char*, kUpgradeModelButtons.size()> aszLabels{};
    for (size_t n = 0; n < aszLabels.size(); ++n) {
        aszLabels[n] = kUpgradeModelButtons[n].szLabel;
    }
    return aszLabels;
}();

}  // namespace

CUpgradeSystemSelectionDlg::CUpgradeSystemSelectionDlg(CUpgradeSystemSelectionModel& model, SystemLanguage language)
    : CWizardDialog(kUpgradeSystemSelectionCaption), m_model(model), m_language(language) {
    m_model.OnInitDialog();

    wxSizer* pGroup = m_models.Create(this, kSelectSystemGroupLabel, kModelIds, kModelLabels);
    for (size_t n = 0; n < kUpgradeModelButtons.size(); ++n) {
        if (kUpgradeModelButtons[n].nSystemType == m_model.m_nSystemType) {
            m_models.Check(n);
        }
    }

    LayOutBesideButtons(pGroup, "OK", "Cancel");

    Bind(wxEVT_BUTTON, &CUpgradeSystemSelectionDlg::OnOK, this, wxID_OK);
    Bind(wxEVT_BUTTON, &CUpgradeSystemSelectionDlg::OnCancel, this, wxID_CANCEL);
}

int CUpgradeSystemSelectionDlg::CheckedSystemType() const {
    const int nChecked = m_models.CheckedIndex();
    return nChecked < 0 ? -1 : kUpgradeModelButtons[static_cast<size_t>(nChecked)].nSystemType;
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
