#include "upgrade/logic/UpgradeSystemSelection.h"

#include "links/JobState.h"
#include "platform/ProfileKeys.h"
#include "ui/logic/WizardLoop.h"

void CUpgradeSystemSelectionModel::OnInitDialog() {
    const int nStored = ReadProfileInt(kProfSystemType);
    m_nSystemType = ModelOfSystemType(SystemNumbering::Upgrade, nStored) ? nStored : 0;
}

std::optional<BoardWarningTexts> CUpgradeSystemSelectionModel::OnOK(int nSystemType, SystemLanguage language) {
    m_nSystemType = nSystemType;
    WriteProfileInt(kProfSystemType, m_nSystemType);
    const bool bTkx900 = ModelOfSystemType(SystemNumbering::Upgrade, m_nSystemType) == Model::TKX900;
    if (!bTkx900 || m_bBoardWarningShown) {
        g_nWizardStep.store(STEP_CONNECTION_TYPE);
        return std::nullopt;
    }
    m_bBoardWarningShown = true;
    return BoardWarningFor(language);
}

void CUpgradeSystemSelectionModel::OnCancel() { g_nWizardStep.store(STEP_EXIT); }

void OnBoardWarningCancel() { g_nWizardStep.store(STEP_CONNECTION_TYPE); }
