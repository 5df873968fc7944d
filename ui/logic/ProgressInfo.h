// Wizard step 3, the Progress & Information dialog of both tools, apart from its widgets: what it
// shows (from the job state, refreshed twice a second while a job runs), the state of the job (idle,
// starting, busy) with the buttons each state enables, and what each button and the end of the
// session do to the wizard. It also keeps the monitor's text, into which every status line goes
// while the dialog is open. What differs between the tools comes from their ToolFrontEnd row.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ui/logic/MonitorText.h"
#include "ui/logic/ToolFrontEnd.h"

inline constexpr const char* kUploadFileLabel = "Upload DB File";
inline constexpr const char* kDownloadFileLabel = "Download DB File";
inline constexpr const char* kFixedFileLabel = "File Name";
inline constexpr const char* kResetWarningText = "TKX will be reset automatically after successful uploading !!!";

inline constexpr const char* kStartButtonLabel = "&Start";
inline constexpr const char* kBackButtonLabel = "&Back";
inline constexpr const char* kMonitorButtonLabel = "&Monitor";
inline constexpr const char* kProgressQuitButtonLabel = "&Quit";

inline constexpr int kProgressTimerMs = 500;

// The members the dialog shows.
struct ProgressInfoLabels {
    std::string strFileName;
    std::string strSystemName;
    std::string strVersion;
    std::string strStatus;
    std::string strDestination;
    std::string strDestinationLabel;
    std::string strFileLabel;
    std::string strResetWarning;
    uint32_t dwCurrentBytes = 0;
    uint32_t dwTotalBytes = 0;
    int nRetryCount = 0;
};

struct ProgressButtons {
    bool bStart;
    bool bBack;
    bool bQuit;
    bool bCloseBox;
};

// The links whose session answers the system's "PASSWORD: " prompt with the access word.
bool LinkNeedsAccessWord(int nConnectionType);

// Where the windows open, from the screen size (integer arithmetic).
struct WindowPlace {
    int x;
    int y;
};
WindowPlace ProgressDialogPlace(int nScreenWidth, int nScreenHeight);
WindowPlace MonitorPlace(int nScreenWidth, int nScreenHeight);

class CProgressInfoModel {
public:
    enum class State { Idle, Starting, ConfiguringModem, Busy };
    enum class QuitAction { None, AskConfirmation, Close };

    explicit CProgressInfoModel(const ToolFrontEnd& tool) : m_tool(tool) {}

    const ToolFrontEnd& Tool() const { return m_tool; }

    ProgressInfoLabels m_labels;
    CMonitorText m_monitorText;

    // The tool's job-state reset, then FillInfoLabels.
    void OnInitDialog();
    void FillInfoLabels();
    // The 500 ms refresh: copies the progress values (and, in a tool that refreshes it, the status
    // word); returns the progress bar's new position when
    // the job has a progress total (g_dwProgressTotal), else none (the bar stays).
    std::optional<int> UpdateProgress();

    State GetState() const { return m_state; }
    ProgressButtons Buttons() const;

    // "&Start" or Enter: true (state Starting) when the dialog is idle; the GUI then asks what the
    // job needs (the access word) and either starts the session or calls CancelStart.
    bool BeginStart();
    void CancelStart();
    // A modem job's start goes on to the modem configuration and the dial: Quit and the close box
    // stay enabled, and either ends the dial and closes the dialog.
    void BeginModemStart();
    // The session thread has been started: g_bBusy := 1 and, on every link but ISDN, g_bUserAbort
    // := 0. The caller then sets g_evStart.
    void MarkStarted(int nConnectionType);
    // The session has ended: whether the job succeeded (what the tool shows first).
    bool SessionSucceeded() const;
    // Then (the thread has been joined and the outcome shown): g_bBusy := 0, the next step is the
    // result, and in a tool that does so g_evStart is set.
    void OnSessionDone();

    // Escape or the close box: true when the dialog closes (no job runs; the program ends).
    bool OnCancel();
    // "&Back": true when the dialog closes (no job runs; back to the User Information step).
    bool OnBack();
    QuitAction OnQuit();
    // The quit confirmation was answered "&Yes" during an ISDN job.
    void OnQuitConfirmed();

    // A status line while the dialog is open.
    void AddMonitorLine(const std::string& strLine) { m_monitorText.AppendLine(strLine); }
    // The monitor window opens: the banner replaces the text unless a job runs.
    void OnMonitorOpen();

private:
    const ToolFrontEnd& m_tool;
    State m_state = State::Idle;
    int m_nJobConnectionType = 0;
};
