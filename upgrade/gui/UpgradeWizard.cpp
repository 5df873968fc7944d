#include "upgrade/gui/UpgradeWizard.h"

#include "links/JobState.h"
#include "transfer/ui/MessageBox.h"
#include "ui/gui/AgainDlg.h"
#include "ui/gui/ProgressInfoDlg.h"
#include "ui/logic/SessionResult.h"
#include "upgrade/gui/ImageSelectionDlg.h"
#include "upgrade/gui/UpgradeConnectionTypeDlg.h"
#include "upgrade/gui/UpgradeSystemSelectionDlg.h"
#include "upgrade/gui/WaitDlg.h"

void ShowUpgradeSessionEnd(wxWindow& parent, bool bSuccess) {
    if (!bSuccess) {
        ShowMessageBox(kUpgradeFailureText, MB_OK, &parent);
        return;
    }
    CWaitDlg dialog(&parent, WaitMessageFor(g_strVersion.Get()));
    dialog.ShowModal();
}

CUpgradeWizard::CUpgradeWizard(CWxFrontEnd& frontEnd, SessionProc linkSessions, SystemLanguage language)
    : m_frontEnd(frontEnd), m_linkSessions(std::move(linkSessions)), m_language(language) {}

int CUpgradeWizard::Run() {
    StartUpWizard();
    return RunWizardLoop(*this);
}

void CUpgradeWizard::RunSystemSelection() {
    CUpgradeSystemSelectionDlg dialog(m_systemSelection, m_language);
    dialog.ShowModal();
}

void CUpgradeWizard::RunConnectionType() {
    CUpgradeConnectionTypeDlg dialog(m_connectionType);
    dialog.ShowModal();
}

void CUpgradeWizard::RunUserInfo() {
    CImageSelectionDlg dialog(m_imageSelection);
    dialog.ShowModal();
}

void CUpgradeWizard::RunProgress() {
    CProgressInfoDlg dialog(m_progress, m_frontEnd, m_linkSessions, ShowUpgradeSessionEnd);
    m_pProgressDlg = &dialog;
    dialog.RunModeless();
    m_pProgressDlg = nullptr;
}

void CUpgradeWizard::ShowSessionResult() {
    const SessionResultPlan plan = BeginSessionResult(kUpgradeFrontEnd);
    if (plan.strMessage) {
        ShowMessageBox(*plan.strMessage, MB_OK | MB_ICONHAND);
    }
    if (plan.bAskAgain) {
        CAgainDlg dialog(kUpgradeFrontEnd);
        dialog.ShowModal();
    }
}

void CUpgradeWizard::ShowInvalidStep() { ShowMessageBox(kInvalidStepText, MB_OK | MB_ICONHAND); }
