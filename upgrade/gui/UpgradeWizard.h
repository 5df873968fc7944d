// The wizard of swxfer: the dialog models, which live as long as the program (the board warning
// comes once per run; a dialog's values survive from one visit to the next), and the step loop's
// dialogs, made anew for each visit.
#pragma once

#include "ui/logic/ProgressInfo.h"
#include "ui/logic/SessionStart.h"
#include "ui/logic/WizardLoop.h"
#include "upgrade/logic/BoardWarning.h"
#include "upgrade/logic/ImageSelection.h"
#include "upgrade/logic/UpgradeConnectionType.h"
#include "upgrade/logic/UpgradeFrontEnd.h"
#include "upgrade/logic/UpgradeSystemSelection.h"

class CProgressInfoDlg;
class CWxFrontEnd;
class wxWindow;

// The end of a job in the progress dialog: the Wait dialog (in Korean for a "QV" system) once the
// system has acknowledged the flash-up, else "Fail to upgrade KQ S/W !...".
void ShowUpgradeSessionEnd(wxWindow& parent, bool bSuccess);

class CUpgradeWizard final : public CWizardSteps {
public:
    // linkSessions: the thread body of a job (UpgradeSessionThreadProc; tests give their own);
    // language: the system's, for the board warning.
    CUpgradeWizard(CWxFrontEnd& frontEnd, SessionProc linkSessions, SystemLanguage language);

    // The start-up and the step loop; returns the exit code.
    int Run();

    void RunSystemSelection() override;
    void RunConnectionType() override;
    void RunUserInfo() override;
    void RunProgress() override;
    void ShowSessionResult() override;
    void ShowInvalidStep() override;

    // The progress dialog while step 3 runs, else null.
    CProgressInfoDlg* ProgressDialog() const { return m_pProgressDlg; }

private:
    CWxFrontEnd& m_frontEnd;
    SessionProc m_linkSessions;
    SystemLanguage m_language;
    CUpgradeSystemSelectionModel m_systemSelection;
    CUpgradeConnectionTypeModel m_connectionType;
    CImageSelectionModel m_imageSelection;
    CProgressInfoModel m_progress{kUpgradeFrontEnd};
    CProgressInfoDlg* m_pProgressDlg = nullptr;
};
