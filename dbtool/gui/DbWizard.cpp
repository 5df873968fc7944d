#include "dbtool/gui/DbWizard.h"

#include "dbtool/gui/ConnectionTypeDlg.h"
#include "dbtool/gui/SystemSelectionDlg.h"
#include "dbtool/gui/UserInfoDlg.h"
#include "transfer/ui/MessageBox.h"
#include "ui/gui/AgainDlg.h"
#include "ui/gui/ProgressInfoDlg.h"
#include "ui/logic/SessionResult.h"

void ShowDbSessionEnd(wxWindow& parent, bool bSuccess) {
    ShowMessageBox(bSuccess ? kSuccessText : kFailureText, MB_OK, &parent);
}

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
    CProgressInfoDlg dialog(m_progress, m_frontEnd, m_linkSessions, ShowDbSessionEnd);
    m_pProgressDlg = &dialog;
    dialog.RunModeless();
    m_pProgressDlg = nullptr;
}

void CDbWizard::ShowSessionResult() {
    const SessionResultPlan plan = BeginSessionResult(kDbFrontEnd);
    if (plan.strMessage) {
        ShowMessageBox(*plan.strMessage, MB_OK | MB_ICONHAND);
    }
    if (plan.bAskAgain) {
        CAgainDlg dialog(kDbFrontEnd);
        dialog.ShowModal();
    }
}

void CDbWizard::ShowInvalidStep() { ShowMessageBox(kInvalidStepText, MB_OK | MB_ICONHAND); }
