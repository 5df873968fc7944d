// What the GUI tests share: a fixture with a fresh profile, trace and access-word folder and the wx
// front end; expectations for the modal dialogs (wxTEST_DIALOG); a script of steps that a timer
// plays inside whatever event loop runs (for the modeless windows); and a session that the test
// steers.
#pragma once

#include <gtest/gtest.h>
#include <wx/testing.h>
#include <wx/timer.h>

#include <atomic>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/Event.h"
#include "tests/support/ScopedGlobals.h"
#include "tests/support/TempDir.h"
#include "transfer/ui/WxFrontEnd.h"
#include "ui/logic/SessionStart.h"

// The database tool's monitor banner as the monitor window shows it.
inline constexpr const char* kDbBannerShown =
    " \n"
    "               ===============================\n"
    "                     Monitor dialog \n"
    "               ===============================\n";

class wxMessageDialog;
class wxTopLevelWindow;

class GuiTest : public ::testing::Test {
protected:
    GuiTest();
    ~GuiTest() override;

    CTempDir m_dir;
    CScopedEnv m_configHome;
    CScopedTraceLocation m_trace;
    CWxFrontEnd m_frontEnd;

private:
    std::filesystem::path m_previousDir;
};

// A modal dialog of type T that the test expects; fn acts on it and returns ShowModal's result.
template <class T>
class CExpect final : public wxExpectModalBase<T, CExpect<T>> {
public:
    explicit CExpect(std::function<int(T&)> fn) : m_fn(std::move(fn)) {}

protected:
    int OnInvoked(T* pDialog) const override { return m_fn(*pDialog); }

private:
    std::function<int(T&)> m_fn;
};

// A message box with exactly this text, answered with nAnswer.
class CExpectMessage final : public wxExpectModalBase<wxMessageDialog, CExpectMessage> {
public:
    explicit CExpectMessage(std::string strText, int nAnswer = wxID_OK);

protected:
    int OnInvoked(wxMessageDialog* pDialog) const override;
    wxString GetDefaultDescription() const override;

private:
    std::string m_strText;
    int m_nAnswer;
};

// Clicks a button of a dialog at once (inside an expectation) and returns the dialog's return code.
int ClickNow(wxWindow& dialog, int nId);
// Queues a click on a button of a shown window; it is handled by the event loop that runs.
void PostClick(wxWindow& window, int nId);
// Queues a close (the close box) on a window.
void PostClose(wxWindow& window);
// The shown top-level window with this title, or null.
wxTopLevelWindow* FindShownWindow(const std::string& strTitle);
// The label of a control of a window ("" when there is none).
std::string LabelOf(wxWindow& window, int nId);
bool IsControlEnabled(wxWindow& window, int nId);
// The text of a text box or combo box, and typing into one.
std::string ValueOf(wxWindow& window, int nId);
void TypeInto(wxWindow& window, int nId, const std::string& strText);

// Steps played in order by a timer: each waits until its condition holds, then acts. Actions that
// open windows of their own should post (PostClick) rather than run them, so the timer keeps going.
class CGuiScript final : public wxEvtHandler {
public:
    CGuiScript();
    ~CGuiScript() override;

    CGuiScript& Then(std::string strWhat, std::function<bool()> ready, std::function<void()> act);
    bool Done() const { return m_steps.empty(); }
    std::string Pending() const { return m_steps.empty() ? std::string() : m_steps.front().strWhat; }

private:
    struct Step {
        std::string strWhat;
        std::function<bool()> ready;
        std::function<void()> act;
    };
    void OnTimer(wxTimerEvent& event);

    std::deque<Step> m_steps;
    wxTimer m_timer;
};

// A session the test steers: after g_evStart it runs its body (log lines, notifications, requests)
// on the session thread, then waits until the test releases it and ends as the test says.
class CFakeSession {
public:
    SessionProc Proc();
    void SetBody(std::function<void()> body) { m_body = std::move(body); }
    // Ends the session (a body waiting for the test goes on first).
    void Release(bool bSuccess, int nResultCode = 1);
    // For the body: waits (on the session thread) until the test calls Step.
    void WaitForTest();
    void Step() { m_evStep.Set(); }
    bool IsWaitingForTest() const { return m_bWaiting.load(); }

    bool HasStarted() const { return m_bStarted.load(); }
    bool BodyDone() const { return m_bBodyDone.load(); }

private:
    int Run();

    std::function<void()> m_body;
    CEvent m_evRelease{CEvent::Reset::Manual};
    CEvent m_evStep{CEvent::Reset::Auto};
    std::atomic<bool> m_bWaiting{false};
    std::atomic<bool> m_bStarted{false};
    std::atomic<bool> m_bBodyDone{false};
    std::atomic<bool> m_bSuccess{false};
    std::atomic<int> m_nResultCode{1};
};
