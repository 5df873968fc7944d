// The wizard of the database tool: a loop over the step number g_nWizardStep. Every dialog sets the
// next step before it closes; the loop only reads the step and opens what it names.
#pragma once

enum : int {
    STEP_SYSTEM_SELECTION = 0,
    STEP_CONNECTION_TYPE = 1,
    STEP_USER_INFO = 2,
    STEP_PROGRESS = 3,
    STEP_RESULT = 5,
    STEP_END = 6,
    STEP_EXIT = 7,
};

inline constexpr const char* kInvalidStepText = "Invalid Program Step !\nProgram Halted ...";

// What each step opens. The GUI runs its dialogs; tests record the calls.
class CWizardSteps {
public:
    virtual ~CWizardSteps() = default;
    virtual void RunSystemSelection() = 0;
    virtual void RunConnectionType() = 0;
    virtual void RunUserInfo() = 0;
    virtual void RunProgress() = 0;
    virtual void ShowSessionResult() = 0;
    // kInvalidStepText with the hand icon.
    virtual void ShowInvalidStep() = 0;
};

// The start-up of the program before the loop: notes the start-up directory and the trace file's
// stamp, clears g_bBusy and sets the first step.
void StartUpWizard();

// Runs the steps until step 6 or 7, or until an invalid step (4, or outside 0 to 7) has been shown
// once. Step 3 first sets g_nResultCode to -1. Returns the program's exit code, 0.
int RunWizardLoop(CWizardSteps& steps);
