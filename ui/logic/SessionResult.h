// Wizard step 5 of both tools, after a job: the message of the session's result code and the Again
// dialog, or, after a user abort, the abort message alone. Also the buttons of the Again dialog and
// the texts of the quit confirmation.
#pragma once

#include <optional>
#include <string>

#include "ui/logic/ToolFrontEnd.h"

inline constexpr const char* kYesButtonLabel = "&Yes";
inline constexpr const char* kNoButtonLabel = "&No";

inline constexpr const char* kQuitConfirmLine1 = "Database up/download is still in progress...";
inline constexpr const char* kQuitConfirmLine2 = "Aborting this job does not influence remote system...";
inline constexpr const char* kQuitConfirmLine3 = "Do you really want to quit upgrading software ?";

// The end-of-job message of a result code in a tool (shown with the hand icon), or none.
std::optional<std::string> ResultCodeMessage(const ToolFrontEnd& tool, int nResultCode);

struct SessionResultPlan {
    std::optional<std::string> strMessage;  // shown first, with the hand icon
    bool bAskAgain = false;                  // then the Again dialog
};

// The decisions of step 5: a nonzero result code sets step 3; a user abort is cleared and gives
// the abort message alone; otherwise the code's message (if any) and the Again dialog.
SessionResultPlan BeginSessionResult(const ToolFrontEnd& tool);

// The Again dialog: "&Yes" starts the wizard again, "&No" (and Escape) ends the program.
void AgainYes();
void AgainNo();
// The close box: ends the program unless the step already says so. Returns whether to close.
bool AgainClose();
