#include "dbtool/gui/DbWizard.h"

#include "dbtool/gui/AgainDlg.h"
#include "dbtool/gui/ConnectionTypeDlg.h"
#include "dbtool/gui/ProgressInfoDlg.h"
#include "dbtool/gui/SystemSelectionDlg.h"
#include "dbtool/gui/UserInfoDlg.h"
#include "dbtool/logic/SessionResult.h"
#include "transfer/ui/MessageBox.h"

CDbWizard::CDbWizard(CWxFrontEnd& frontEnd, SessionProc linkSessions)
    : m_frontEnd(frontEnd), m_linkSessions(std::move(linkSessions)) {}

int CDbWizard::Run() {
    StartUpWizard();
    return RunWizardLoop(*this);
}

void CDbWizard::RunSystemSelection() {
    CSystemSelectionDlg dialog(m_systemSelection);
    dialog.ShowModal();
}

void CDbWizard::RunConnectionType() {
    CConnectionTypeDlg dialog(m_connectionType);
    dialog.ShowModal();
}

void CDbWizard::RunUserInfo() {
    CUserInfoDlg dialog(m_userInfo);
    dialog.ShowModal();
}

void CDbWizard::RunProgress() {
    CProgressInfoDlg dialog(m_progress, m_frontEnd, m_linkSessions);
    m_pProgressDlg = &dialog;
    dialog.RunModeless();
    m_pProgressDlg = nullptr;
}

void CDbWizard::ShowSessionResult() {
    const SessionResultPlan plan = BeginSessionResult();
    if (plan.strMessage) {
        ShowMessageBox(*plan.strMessage, MB_OK | MB_ICONHAND);
    }
    if (plan.bAskAgain) {
        CAgainDlg dialog;
        dialog.ShowModal();
    }
}

void CDbWizard::ShowInvalidStep() { ShowMessageBox(kInvalidStepText, MB_OK | MB_ICONHAND); }
