#include "tests/gui/GuiTestSupport.h"

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/textentry.h>
#include <wx/toplevel.h>

#include "links/JobState.h"
#include "platform/FrontEnd.h"
#include "platform/Profile.h"
#include "tests/dbtool/DbToolFixture.h"
#include "transfer/ui/WxText.h"

namespace {
constexpr int kScriptTickMs = 20;
constexpr auto kSessionLimit = std::chrono::seconds(30);
}  // namespace

GuiTest::GuiTest()
    : m_configHome("XDG_CONFIG_HOME", (m_dir.Path() / "config").string()),
      m_trace(m_dir.Path().string(), "01030805"),
      m_previousDir(std::filesystem::current_path()) {
    // The program notes its start-up directory for the trace file: the test's own.
    std::filesystem::current_path(m_dir.Path());
    SetProfile(nullptr);
    ResetJobStateForTests();
    SetFrontEnd(&m_frontEnd);
}

GuiTest::~GuiTest() {
    m_frontEnd.Shutdown();
    SetFrontEnd(nullptr);
    for (wxWindow* pWindow : wxTopLevelWindows) {
        pWindow->Destroy();
    }
    wxTheApp->ProcessIdle();
    ResetJobStateForTests();
    SetProfile(nullptr);
    std::filesystem::current_path(m_previousDir);
}

CExpectMessage::CExpectMessage(std::string strText, int nAnswer) : m_strText(std::move(strText)), m_nAnswer(nAnswer) {}

int CExpectMessage::OnInvoked(wxMessageDialog* pDialog) const {
    EXPECT_EQ(FromWx(pDialog->GetMessage()), m_strText);
    return m_nAnswer;
}

wxString CExpectMessage::GetDefaultDescription() const { return "message box \"" + ToWx(m_strText) + "\""; }

int ClickNow(wxWindow& dialog, int nId) {
    wxWindow* pButton = dialog.FindWindow(nId);
    EXPECT_NE(pButton, nullptr) << "no button " << nId;
    if (pButton != nullptr) {
        EXPECT_TRUE(pButton->IsEnabled()) << "button " << nId << " is disabled";
        wxCommandEvent click(wxEVT_BUTTON, nId);
        click.SetEventObject(pButton);
        pButton->ProcessWindowEvent(click);
    }
    auto* pDialog = dynamic_cast<wxDialog*>(&dialog);
    return pDialog != nullptr ? pDialog->GetReturnCode() : wxID_NONE;
}

void PostClick(wxWindow& window, int nId) {
    wxWindow* pButton = window.FindWindow(nId);
    ASSERT_NE(pButton, nullptr) << "no button " << nId;
    auto* pClick = new wxCommandEvent(wxEVT_BUTTON, nId);
    pClick->SetEventObject(pButton);
    wxQueueEvent(pButton, pClick);
}

void PostClose(wxWindow& window) {
    auto* pClose = new wxCloseEvent(wxEVT_CLOSE_WINDOW, window.GetId());
    pClose->SetEventObject(&window);
    pClose->SetCanVeto(true);
    wxQueueEvent(&window, pClose);
}

wxTopLevelWindow* FindShownWindow(const std::string& strTitle) {
    for (wxWindow* pWindow : wxTopLevelWindows) {
        auto* pTop = dynamic_cast<wxTopLevelWindow*>(pWindow);
        if (pTop != nullptr && pTop->IsShown() && !pTop->IsBeingDeleted() && FromWx(pTop->GetTitle()) == strTitle) {
            return pTop;
        }
    }
    return nullptr;
}

std::string LabelOf(wxWindow& window, int nId) {
    const wxWindow* pControl = window.FindWindow(nId);
    return pControl != nullptr ? FromWx(pControl->GetLabel()) : std::string();
}

bool IsControlEnabled(wxWindow& window, int nId) {
    const wxWindow* pControl = window.FindWindow(nId);
    return pControl != nullptr && pControl->IsEnabled();
}

std::string ValueOf(wxWindow& window, int nId) {
    auto* pEntry = dynamic_cast<wxTextEntry*>(window.FindWindow(nId));
    EXPECT_NE(pEntry, nullptr) << "no text entry " << nId;
    return pEntry != nullptr ? FromWx(pEntry->GetValue()) : std::string();
}

void TypeInto(wxWindow& window, int nId, const std::string& strText) {
    auto* pEntry = dynamic_cast<wxTextEntry*>(window.FindWindow(nId));
    ASSERT_NE(pEntry, nullptr) << "no text entry " << nId;
    pEntry->ChangeValue(ToWx(strText));
}

CGuiScript::CGuiScript() : m_timer(this) {
    Bind(wxEVT_TIMER, &CGuiScript::OnTimer, this);
    m_timer.Start(kScriptTickMs);
}

CGuiScript::~CGuiScript() { m_timer.Stop(); }

CGuiScript& CGuiScript::Then(std::string strWhat, std::function<bool()> ready, std::function<void()> act) {
    m_steps.push_back({std::move(strWhat), std::move(ready), std::move(act)});
    return *this;
}

void CGuiScript::OnTimer(wxTimerEvent&) {
    if (m_steps.empty() || !m_steps.front().ready()) {
        return;
    }
    const Step step = std::move(m_steps.front());
    m_steps.pop_front();
    step.act();
}

SessionProc CFakeSession::Proc() {
    return [this] { return Run(); };
}

void CFakeSession::Release(bool bSuccess, int nResultCode) {
    m_bSuccess = bSuccess;
    m_nResultCode = nResultCode;
    m_evRelease.Set();
    m_evStep.Set();
}

void CFakeSession::WaitForTest() {
    m_bWaiting = true;
    if (!m_evStep.WaitFor(kSessionLimit)) {
        ADD_FAILURE() << "the test did not step the fake session on";
    }
    m_bWaiting = false;
}

int CFakeSession::Run() {
    if (!g_evStart.WaitFor(kSessionLimit)) {
        ADD_FAILURE() << "the fake session was not started";
    }
    m_bStarted = true;
    if (m_body) {
        m_body();
    }
    m_bBodyDone = true;
    if (!m_evRelease.WaitFor(kSessionLimit)) {
        ADD_FAILURE() << "the test did not release the fake session";
    }
    g_bTransferSuccess.store(m_bSuccess.load());
    g_nResultCode.store(m_nResultCode.load());
    GetFrontEnd().Notify(FrontEndNotification(NotificationKind::SessionDone));
    return 0;
}
