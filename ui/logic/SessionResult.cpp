#include "ui/logic/SessionResult.h"

#include "links/JobState.h"
#include "ui/logic/WizardLoop.h"

std::optional<std::string> ResultCodeMessage(const ToolFrontEnd& tool, int nResultCode) {
    constexpr const char* kRetryLater = "\n              Please try again in a few seconds";
    switch (nResultCode) {
        case 4:
            return "ERROR : CAPI is not installed !";
        case 5:
            return "ERROR : CAPI version is lower than 2.0 !";
        case 6:
            return "ERROR : CAPI registration failed !";
        case 7:
        case 10:
            return "ERROR : Cannot create TRACE file !";
        case 8:
            return "ERROR : Cannot open binary file !";
        case 9:
            return "ERROR : Binary file size does not match !";
        case 11:
            return "ERROR : Rejecting incoming calls failed !";
        case 12:
            return "ERROR : Connection Setup failed !";
        case 13:
            return "ERROR : Negotiation start phase failed !";
        case 14:
            return "ERROR : Service negotiation phase failed !";
        case 15:
            return tool.szServiceRejectedText;
        case 16:
            return "ERROR : Password Incorrect !";
        case 17:
            return "ERROR : Remote system does not send checksum info !";
        case 18:
            return "ERROR : Checksum does not match !";
        case 19:
            return "ERROR : Remote system does not send RESTART_ACK !";
        case 20:
            return "ERROR : Too many communication errors !";
        case 22:
            return "ERROR : Cannot receive CONFIRM from CAPI !";
        case 23:
            return "ERROR : Connection setup failed by time-out !";
        case 24:
            return "ERROR : Remote system does not respond !";
        case 25:
            return "ERROR : Invalid program state !";
        case 27:
            return std::string("ERROR : Connection setup was not successful !") + kRetryLater;
        case 28:
            return std::string("ERROR : Abnormal disconnection during negotiation !") + kRetryLater;
        case 29:
            return std::string("ERROR : Abnormal disconnection during checksum verification !") + kRetryLater;
        case 30:
            return std::string("ERROR : Abnormal disconnection during restart procedure !") + kRetryLater;
        case 31:
            return std::string("ERROR : Abnormal disconnection during data transmission !") + kRetryLater;
        default:
            return std::nullopt;
    }
}

SessionResultPlan BeginSessionResult(const ToolFrontEnd& tool) {
    const int nResultCode = g_nResultCode.load();
    if (nResultCode != 0) {
        g_nWizardStep.store(STEP_PROGRESS);
    }
    SessionResultPlan plan;
    if (g_bUserAbort.exchange(false)) {
        plan.strMessage = tool.szUserAbortText;
        return plan;
    }
    plan.strMessage = ResultCodeMessage(tool, nResultCode);
    plan.bAskAgain = true;
    return plan;
}

void AgainYes() { g_nWizardStep.store(STEP_SYSTEM_SELECTION); }

void AgainNo() { g_nWizardStep.store(STEP_EXIT); }

bool AgainClose() {
    if (g_nWizardStep.load() == STEP_EXIT) {
        return false;
    }
    g_nWizardStep.store(STEP_EXIT);
    return true;
}
