// The ISDN link's settings table: the names of the session's program states, the model name of its
// error lines, the trace level and the retry count and waiting time of each kind of wait. It starts
// with the built-in values at every program start, is edited by the ISDN Settings dialog and is
// never stored. The two tools differ only in the head of the table and in the dialog's captions.
#pragma once

inline constexpr int kMaxProgramStates = 11;

struct IsdnToolTraits {
    const char* apszProgramStatus[kMaxProgramStates];  // null behind the tool's last state
    const char* szSystemName;       // "TKX-900"
    const char* szSettingsCaption;  // the ISDN Settings dialog's caption
    const char* szWarningCaption;   // the defaults warning's caption: the tool's title
    // What the session says and does differently per tool.
    const char* szStartingLine;      // the session's first monitor line
    const char* szStartStateWord;    // the state word of START_REQ
    const char* szDataBanner;        // the data state's heading in the protocol file
    const char* szCompletedFormat;   // verbose line at the data state's end, "%s" the file
    const char* szStartTimeFormat;   // "%s" the ctime text
    const char* szTotalTimeText;     // before the total time
    const char* szSucceededLine;     // the Exit state's line between the dashes
    bool bTraceFilePosition;         // a data packet's trace line begins with its file position
};

extern const IsdnToolTraits kDbIsdnTraits;       // dbxfer
extern const IsdnToolTraits kUpgradeIsdnTraits;  // swxfer

struct IsdnSettings {
    const char* pszProgramStatus[kMaxProgramStates];
    const char* pszSystemName;
    int nTraceLevel;  // 0 all details, 1 short form, 2 minimum
    int nRetryLineConnection;
    int nRetryNegotiation;
    int nRetryChecksum;
    int nRetryDataTransfer;
    int nRetryLineDisconnection;
    int nRetryOthers;
    int nWaitLineConnection;  // seconds
    int nWaitNegotiation;
    int nWaitChecksum;
    int nWaitDataTransfer;
    int nWaitLineDisconnection;
    int nWaitOthers;
};

// The built-in values under the tool's head.
IsdnSettings BuiltInIsdnSettings(const IsdnToolTraits& traits);

extern IsdnSettings g_IsdnSettings;  // the database tool's built-in values until a tool sets its own

// The running tool's ISDN traits; setting them also puts g_IsdnSettings back to their built-in values.
const IsdnToolTraits& GetIsdnToolTraits();
void SetIsdnToolTraits(const IsdnToolTraits& traits);

// Trace switches, set from the trace level when a session starts: level 0 both, 2 neither, any
// other value g_bVerbose alone. g_bCapiTrace: a decoded trace of every CAPI message and the put and
// get error lines; g_bVerbose: the detail lines.
extern bool g_bCapiTrace;
extern bool g_bVerbose;
void SetTraceSwitches(int nTraceLevel);
