// Wizard step 3: the Progress & Information dialog, bound to CProgressInfoModel. It runs modeless
// with an event loop of its own (CModelessLoop), so that the monitor and the "File Transferring"
// window stay usable beside it; it does the disabling a modal run would do itself. It starts the
// session thread, follows the job state with its 500 ms timer, takes the status lines and the end
// of the session from the front end, and owns the monitor window while it is open.
#pragma once

#include <wx/dialog.h>
#include <wx/timer.h>

#include <functional>
#include <thread>

#include "transfer/ui/ModelessLoop.h"
#include "transfer/ui/WxFrontEnd.h"
#include "ui/logic/ModemStart.h"
#include "ui/logic/ProgressInfo.h"
#include "ui/logic/SessionStart.h"

class CMonitorDlg;
class CQuitConfirmDlg;
class wxGauge;

// Control ids.
enum : int {
    IDC_PROGRESS_DESTINATION = 1001,
    IDC_PROGRESS_SYSTEM_NAME = 1011,
    IDC_PROGRESS_START = 1012,
    IDC_PROGRESS_VERSION = 1015,
    IDC_PROGRESS_BACK = 1018,
    IDC_PROGRESS_QUIT = 1020,
    IDC_PROGRESS_MONITOR = 1028,
    IDC_PROGRESS_DESTINATION_LABEL = 1056,
    IDC_PROGRESS_FILE_LABEL = 1063,
    IDC_PROGRESS_RESET_WARNING = 1070,
    IDC_PROGRESS_BAR = 1262,
    IDC_PROGRESS_FILE_NAME = 1265,
    IDC_PROGRESS_TOTAL = 1268,
    IDC_PROGRESS_CURRENT = 1269,
    IDC_PROGRESS_STATUS = 1272,
    IDC_PROGRESS_RETRY = 1273,
};

// Shows the user how the session ended (success or not), modally over the progress dialog.
using SessionEndView = std::function<void(wxWindow& parent, bool bSuccess)>;

class CProgressInfoDlg final : public wxDialog, private CFrontEndClient {
public:
    // linkSessions: the thread body of a job (the tool's session thread; tests give their own).
    CProgressInfoDlg(CProgressInfoModel& model, CWxFrontEnd& frontEnd, SessionProc linkSessions,
                     SessionEndView showSessionEnd);
    ~CProgressInfoDlg() override;

    // Opens the dialog (and the monitor beside it) and returns when it has closed.
    int RunModeless();

    CMonitorDlg* Monitor() const { return m_pMonitorDlg; }

private:
    void CreateControls();
    void OnInitDialog();
    void MoveToControls();
    void ApplyButtons();

    void OnStart();
    bool EnsureAccessWord(int nConnectionType);
    void StartModemCall();
    void OnModemDialDone();
    void StartSession(int nConnectionType);
    void EndModemCall();
    void OnTimer(wxTimerEvent& event);
    void OnOK();
    void OnCancel();
    void OnBack();
    void OnQuit();
    void OnMonitorButton();
    void OnMonitorClosed();
    void OnCharHook(wxKeyEvent& event);

    void OnMonitorLine(const std::string& strLine) override;
    void OnSessionDone() override;

    void OpenMonitor();
    void DestroyMonitor();
    void EndRun(int nCode);

    CProgressInfoModel& m_model;
    CWxFrontEnd& m_frontEnd;
    SessionProc m_linkSessions;
    SessionEndView m_showSessionEnd;
    std::thread m_sessionThread;
    wxTimer m_timer;
    CModelessLoop m_loop;
    CMonitorDlg* m_pMonitorDlg = nullptr;
    CQuitConfirmDlg* m_pQuitConfirmDlg = nullptr;
    bool m_bSessionDoneWaiting = false;  // the session ended while the quit confirmation was open
    wxGauge* m_pProgress = nullptr;
    CModemStart m_modemStart;
};
