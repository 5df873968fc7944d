#include "ui/logic/WizardLoop.h"

#include "links/JobState.h"
#include "links/StatusLog.h"
#include "ui/logic/ModemStart.h"

void StartUpWizard() {
    g_bBusy.store(false);
    g_nWizardStep.store(STEP_SYSTEM_SELECTION);
    NoteStartupDirAndStamp();
}

int RunWizardLoop(CWizardSteps& steps) {
    for (;;) {
        switch (g_nWizardStep.load()) {
            case STEP_SYSTEM_SELECTION:
                steps.RunSystemSelection();
                break;
            case STEP_CONNECTION_TYPE:
                steps.RunConnectionType();
                break;
            case STEP_USER_INFO:
                steps.RunUserInfo();
                break;
            case STEP_PROGRESS:
                g_nResultCode.store(-1);
                steps.RunProgress();
                break;
            case STEP_RESULT:
                steps.ShowSessionResult();
                break;
            case STEP_END:
            case STEP_EXIT:
                WaitForModemHangUp();  // a given-up dial and the last hang-up end before the program does
                return 0;
            default:
                steps.ShowInvalidStep();
                WaitForModemHangUp();
                return 0;
        }
    }
}
