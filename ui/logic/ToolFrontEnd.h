// What the windows both tools share (progress dialog, monitor, Again dialog, quit confirmation,
// access word) show and do differently in each tool: captions, texts, and the few rules of the
// progress dialog that differ. Each tool's wizard hands its row to the shared windows.
#pragma once

#include "links/Modem.h"

struct ToolFrontEnd {
    // Captions.
    const char* szProgressCaption;
    const char* szMonitorCaption;
    const char* szAgainCaption;
    const char* szQuitConfirmCaption;
    const char* szAccessWordCaption;

    // The monitor banner's title line (the banner's third line, without its line end).
    const char* szMonitorTitleLine;

    // The Again dialog: its two texts, and whether its close command is greyed.
    const char* szAgainFinishedText;
    const char* szAgainQuestionText;
    bool bAgainCloseGreyed;

    // The end of a job: the user-abort message, and the message of result code 15.
    const char* szUserAbortText;
    const char* szServiceRejectedText;

    // The progress dialog.
    void (*pfnResetSessionInfo)();  // the job state the dialog shows when it opens
    bool bFileLabelByDirection;     // "Upload DB File"/"Download DB File" and the reset warning,
                                    // else the fixed label kFixedFileLabel
    const char* szUsbDestinationLabel;
    bool bRefreshStatus;            // the 500 ms refresh copies the status word too
    bool bStartEventAfterSession;   // the end of a session sets g_evStart again
    const CModemTraits* pModemTraits;  // the modem call of a modem job
};
