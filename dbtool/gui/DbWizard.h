// The wizard of dbxfer: the dialog models, which live as long as the program (a dialog's values
// survive from one visit to the next), and the step loop's dialogs, made anew for each visit.
#pragma once

#include "dbtool/logic/ConnectionType.h"
#include "dbtool/logic/DbFrontEnd.h"
#include "dbtool/logic/SystemSelection.h"
#include "dbtool/logic/UserInfo.h"
#include "ui/logic/ProgressInfo.h"
#include "ui/logic/SessionStart.h"
#include "ui/logic/WizardLoop.h"

class CProgressInfoDlg;
class CWxFrontEnd;
class wxWindow;

// The end of a job in the progress dialog: "Success to up/download DB !" or the failure text.
void ShowDbSessionEnd(wxWindow& parent, bool bSuccess);

class CDbWizard final : public CWizardSteps {
public:
    // linkSessions: the thread body of a job (SessionThreadProc; tests give their own).
    CDbWizard(CWxFrontEnd& frontEnd, SessionProc linkSessions);

    // The start-up and the step loop; returns the exit code.
    int Run();

    void RunSystemSelection() override;
    void RunConnectionType() override;
    void RunUserInfo() override;
    void RunProgress() override;
    void ShowSessionResult() override;
    void ShowInvalidStep() override;

    CProgressInfoModel& Progress() { return m_progress; }
    // The progress dialog while step 3 runs, else null.
    CProgressInfoDlg* ProgressDialog() const { return m_pProgressDlg; }

private:
    CWxFrontEnd& m_frontEnd;
    SessionProc m_linkSessions;
    CSystemSelectionModel m_systemSelection;
    CConnectionTypeModel m_connectionType;
    CUserInfoModel m_userInfo;
    CProgressInfoModel m_progress{kDbFrontEnd};
    CProgressInfoDlg* m_pProgressDlg = nullptr;
};
