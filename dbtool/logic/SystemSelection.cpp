#include "dbtool/logic/SystemSelection.h"

#include "links/JobState.h"
#include "platform/ProfileKeys.h"
#include "ui/logic/WizardLoop.h"

void CSystemSelectionModel::OnInitDialog() {
    const int nStored = ReadProfileInt(kProfSystemType);
    m_nSystemType = (nStored >= 0 && nStored < kSystemTypeCount) ? nStored : SYS_TKX900;
}

void CSystemSelectionModel::OnOK(int nChecked) {
    m_nSystemType = nChecked;
    WriteProfileInt(kProfSystemType, m_nSystemType);
    if (m_nSystemType == SYS_TKX500) {
        WriteProfileInt(kProfVersionType, 0);
    }
    WriteProfileInt(kProfDBSizeType, 0);
    g_nWizardStep.store(STEP_CONNECTION_TYPE);
}

void CSystemSelectionModel::OnCancel() { g_nWizardStep.store(STEP_EXIT); }
