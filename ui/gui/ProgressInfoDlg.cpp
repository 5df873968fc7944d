#include "ui/gui/ProgressInfoDlg.h"

#include <wx/button.h>
#include <wx/display.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "links/AccessWord.h"
#include "links/JobState.h"
#include "links/Numbering.h"
#include "platform/ProfileKeys.h"
#include "transfer/ui/MessageBox.h"
#include "transfer/ui/WxText.h"
#include "ui/gui/AccessWordDlg.h"
#include "ui/gui/ModemConfigDlg.h"
#include "ui/gui/MonitorDlg.h"
#include "ui/gui/QuitConfirmDlg.h"

namespace {

constexpr int kGap = 6;
constexpr int kTimerId = 1;

wxStaticText* AddField(wxWindow* pParent, wxFlexGridSizer* pForm, const char* szLabel, int nId, int nLabelId = -1) {
    pForm->Add(new wxStaticText(pParent, nLabelId, szLabel), 0, wxALIGN_CENTER_VERTICAL);
    // A long path shows its beginning and its end.
    auto* pValue = new wxStaticText(pParent, nId, "", wxDefaultPosition, wxSize(260, -1),
                                    wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_MIDDLE);
    pForm->Add(pValue, 1, wxEXPAND);
    return pValue;
}

void SetText(wxWindow* pParent, int nId, const std::string& strText) {
    if (auto* pLabel = dynamic_cast<wxStaticText*>(pParent->FindWindow(nId))) {
        pLabel->SetLabelText(ToWx(strText));
    }
}

}  // namespace

CProgressInfoDlg::CProgressInfoDlg(CProgressInfoModel& model, CWxFrontEnd& frontEnd, SessionProc linkSessions,
                                   SessionEndView showSessionEnd)
    : wxDialog(nullptr, wxID_ANY, wxString::FromUTF8(model.Tool().szProgressCaption), wxDefaultPosition,
               wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxMINIMIZE_BOX),
      m_model(model),
      m_frontEnd(frontEnd),
      m_linkSessions(std::move(linkSessions)),
      m_showSessionEnd(std::move(showSessionEnd)),
      m_timer(this, kTimerId),
      m_modemStart(std::make_shared<CModem>(*model.Tool().pModemTraits)) {
    CreateControls();

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnStart(); }, IDC_PROGRESS_START);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBack(); }, IDC_PROGRESS_BACK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnQuit(); }, IDC_PROGRESS_QUIT);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnMonitorButton(); }, IDC_PROGRESS_MONITOR);
    Bind(wxEVT_TIMER, &CProgressInfoDlg::OnTimer, this, kTimerId);
    Bind(wxEVT_CHAR_HOOK, &CProgressInfoDlg::OnCharHook, this);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        // The close box acts as Cancel; while a job runs it does nothing.
        if (event.CanVeto()) {
            event.Veto();
        }
        OnCancel();
    });
}

CProgressInfoDlg::~CProgressInfoDlg() {
    if (m_modemStart.IsDialing()) {
        m_modemStart.Quit();  // the dial ends in the background and never calls this window again
    }
    m_timer.Stop();
    m_frontEnd.SetClient(nullptr);
    DestroyMonitor();
    if (m_sessionThread.joinable()) {
        m_sessionThread.join();
    }
}

void CProgressInfoDlg::CreateControls() {
    auto* pUserBox = new wxStaticBoxSizer(wxVERTICAL, this, "User Info");
    wxWindow* pUser = pUserBox->GetStaticBox();
    auto* pUserForm = new wxFlexGridSizer(2, kGap, kGap);
    pUserForm->AddGrowableCol(1);
    AddField(pUser, pUserForm, "", IDC_PROGRESS_FILE_NAME, IDC_PROGRESS_FILE_LABEL);
    AddField(pUser, pUserForm, "", IDC_PROGRESS_DESTINATION, IDC_PROGRESS_DESTINATION_LABEL);
    pUserBox->Add(pUserForm, 0, wxALL | wxEXPAND, kGap);
    pUserBox->Add(new wxStaticText(pUser, IDC_PROGRESS_RESET_WARNING, "", wxDefaultPosition, wxSize(380, -1),
                                   wxST_NO_AUTORESIZE),
                  0, wxALL | wxEXPAND, kGap);

    auto* pSystemBox = new wxStaticBoxSizer(wxVERTICAL, this, "System Info");
    wxWindow* pSystem = pSystemBox->GetStaticBox();
    auto* pSystemForm = new wxFlexGridSizer(2, kGap, kGap);
    pSystemForm->AddGrowableCol(1);
    AddField(pSystem, pSystemForm, "System", IDC_PROGRESS_SYSTEM_NAME);
    AddField(pSystem, pSystemForm, "Ver.", IDC_PROGRESS_VERSION);
    AddField(pSystem, pSystemForm, "Status", IDC_PROGRESS_STATUS);
    AddField(pSystem, pSystemForm, "Retry", IDC_PROGRESS_RETRY);
    pSystemBox->Add(pSystemForm, 0, wxALL | wxEXPAND, kGap);

    auto* pTransferBox = new wxStaticBoxSizer(wxVERTICAL, this, "File Transfer");
    wxWindow* pTransfer = pTransferBox->GetStaticBox();
    auto* pTransferForm = new wxFlexGridSizer(3, kGap, kGap);
    pTransferForm->AddGrowableCol(1);
    for (const auto& [szLabel, nId] : {std::pair{"Total", IDC_PROGRESS_TOTAL}, std::pair{"Current", IDC_PROGRESS_CURRENT}}) {
        pTransferForm->Add(new wxStaticText(pTransfer, wxID_ANY, szLabel), 0, wxALIGN_CENTER_VERTICAL);
        pTransferForm->Add(new wxStaticText(pTransfer, nId, "0", wxDefaultPosition, wxSize(120, -1),
                                            wxALIGN_RIGHT | wxST_NO_AUTORESIZE),
                           1, wxEXPAND);
        pTransferForm->Add(new wxStaticText(pTransfer, wxID_ANY, "Byte(s)"), 0, wxALIGN_CENTER_VERTICAL);
    }
    pTransferForm->Add(new wxStaticText(pTransfer, wxID_ANY, "Progress"), 0, wxALIGN_CENTER_VERTICAL);
    m_pProgress = new wxGauge(pTransfer, IDC_PROGRESS_BAR, 100);
    pTransferForm->Add(m_pProgress, 1, wxEXPAND);
    pTransferForm->AddSpacer(0);
    pTransferBox->Add(pTransferForm, 0, wxALL | wxEXPAND, kGap);

    auto* pButtons = new wxBoxSizer(wxHORIZONTAL);
    for (const auto& [nId, szLabel] : {std::pair{IDC_PROGRESS_START, kStartButtonLabel},
                                       std::pair{IDC_PROGRESS_BACK, kBackButtonLabel},
                                       std::pair{IDC_PROGRESS_MONITOR, kMonitorButtonLabel},
                                       std::pair{IDC_PROGRESS_QUIT, kProgressQuitButtonLabel}}) {
        pButtons->Add(new wxButton(this, nId, szLabel), 0, wxRIGHT, kGap);
    }

    auto* pTop = new wxBoxSizer(wxVERTICAL);
    pTop->Add(pUserBox, 0, wxALL | wxEXPAND, 8);
    pTop->Add(pSystemBox, 0, wxLEFT | wxRIGHT | wxEXPAND, 8);
    pTop->Add(pTransferBox, 0, wxALL | wxEXPAND, 8);
    pTop->Add(pButtons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 8);
    SetSizerAndFit(pTop);
}

int CProgressInfoDlg::RunModeless() {
    // From here on the status lines and the end of the session come to this dialog.
    m_frontEnd.SetClient(this);
    OnInitDialog();
    const int nCode = m_loop.Run(*this, nullptr);
    m_timer.Stop();
    m_frontEnd.SetClient(nullptr);
    return nCode;
}

void CProgressInfoDlg::OnInitDialog() {
    m_model.OnInitDialog();
    if (m_pMonitorDlg == nullptr) {
        OpenMonitor();
    }
    MoveToControls();
    ApplyButtons();
    const wxSize screen = wxGetDisplaySize();
    const WindowPlace place = ProgressDialogPlace(screen.x, screen.y);
    Move(place.x, place.y);
}

void CProgressInfoDlg::MoveToControls() {
    const ProgressInfoLabels& labels = m_model.m_labels;
    SetText(this, IDC_PROGRESS_FILE_LABEL, labels.strFileLabel);
    SetText(this, IDC_PROGRESS_FILE_NAME, labels.strFileName);
    SetText(this, IDC_PROGRESS_DESTINATION_LABEL, labels.strDestinationLabel);
    SetText(this, IDC_PROGRESS_DESTINATION, labels.strDestination);
    SetText(this, IDC_PROGRESS_RESET_WARNING, labels.strResetWarning);
    SetText(this, IDC_PROGRESS_SYSTEM_NAME, labels.strSystemName);
    SetText(this, IDC_PROGRESS_VERSION, labels.strVersion);
    SetText(this, IDC_PROGRESS_STATUS, labels.strStatus);
    SetText(this, IDC_PROGRESS_RETRY, std::to_string(labels.nRetryCount));
    SetText(this, IDC_PROGRESS_TOTAL, std::to_string(labels.dwTotalBytes));
    SetText(this, IDC_PROGRESS_CURRENT, std::to_string(labels.dwCurrentBytes));
}

void CProgressInfoDlg::ApplyButtons() {
    const ProgressButtons buttons = m_model.Buttons();
    FindWindow(IDC_PROGRESS_START)->Enable(buttons.bStart);
    FindWindow(IDC_PROGRESS_BACK)->Enable(buttons.bBack);
    FindWindow(IDC_PROGRESS_QUIT)->Enable(buttons.bQuit);
    EnableCloseButton(buttons.bCloseBox);
}

void CProgressInfoDlg::OnStart() {
    if (!m_model.BeginStart()) {
        return;
    }
    ApplyButtons();
    const int nConnectionType = ReadProfileInt(kProfConnectionType);
    if (!EnsureAccessWord(nConnectionType)) {
        m_model.CancelStart();
        ApplyButtons();
        return;
    }
    if (nConnectionType == CONN_MODEM) {
        StartModemCall();
        return;
    }
    StartSession(nConnectionType);
}

void CProgressInfoDlg::StartModemCall() {
    m_model.BeginModemStart();
    ApplyButtons();
    const auto runConfig = [] {
        CModemConfigDlg dialog;
        return dialog.ShowModal() == wxID_OK;
    };
    // The dial runs on a thread of its own; its end comes back to this thread.
    const CModemStart::Outcome outcome = m_modemStart.Begin(runConfig, m_model.m_labels.strDestination,
                                                            [this](bool) { CallAfter(&CProgressInfoDlg::OnModemDialDone); });
    if (outcome == CModemStart::Outcome::Dialing) {
        return;
    }
    if (outcome == CModemStart::Outcome::NotConfigured) {
        ShowMessageBox({kModemNotConfiguredText, kModemWarningCaption, MB_OK | MB_ICONEXCLAMATION}, this);
    }
    m_model.CancelStart();
    ApplyButtons();
}

void CProgressInfoDlg::OnModemDialDone() {
    if (!m_modemStart.IsDialing()) {
        return;  // Quit has ended the dial already
    }
    if (!m_modemStart.Finish()) {
        m_model.CancelStart();
        ApplyButtons();
        return;
    }
    StartSession(CONN_MODEM);
}

void CProgressInfoDlg::EndModemCall() {
    if (ReadProfileInt(kProfConnectionType) == CONN_MODEM) {
        m_modemStart.Quit();
    }
}

void CProgressInfoDlg::StartSession(int nConnectionType) {
    m_model.MarkStarted(nConnectionType);
    if (m_sessionThread.joinable()) {
        m_sessionThread.join();  // the last job's thread, which ended before its session-done message
    }
    m_sessionThread = std::thread(m_linkSessions);
    m_timer.Start(kProgressTimerMs);
    ApplyButtons();
    g_evStart.Set();
}

bool CProgressInfoDlg::EnsureAccessWord(int nConnectionType) {
    if (!LinkNeedsAccessWord(nConnectionType) || LoadAccessWord()) {
        return true;
    }
    CAccessWordDlg dialog(this, m_model.Tool().szAccessWordCaption);
    if (dialog.ShowModal() != wxID_OK) {
        return false;
    }
    std::string strWord = dialog.TakeWord();
    const bool bStored = StoreAccessWord(strWord);
    std::fill(strWord.begin(), strWord.end(), '\0');
    if (!bStored) {
        ShowMessageBox("The access word could not be stored in " + AccessWordFilePath().string() + ".",
                       MB_OK | MB_ICONHAND, this);
    }
    return bStored;
}

void CProgressInfoDlg::OnTimer(wxTimerEvent&) {
    if (const std::optional<int> nPosition = m_model.UpdateProgress()) {
        m_pProgress->SetValue(*nPosition);
    }
    MoveToControls();
}

void CProgressInfoDlg::OnOK() {
    if (m_model.GetState() == CProgressInfoModel::State::Idle) {
        OnStart();
    }
}

void CProgressInfoDlg::OnCancel() {
    if (!m_model.OnCancel()) {
        return;
    }
    EndModemCall();
    DestroyMonitor();
    EndRun(wxID_CANCEL);
}

void CProgressInfoDlg::OnBack() {
    DestroyMonitor();
    if (m_model.OnBack()) {
        EndRun(wxID_OK);
    }
}

void CProgressInfoDlg::OnQuit() {
    switch (m_model.OnQuit()) {
        case CProgressInfoModel::QuitAction::None:
            return;
        case CProgressInfoModel::QuitAction::AskConfirmation: {
            CQuitConfirmDlg confirmation(this, m_model.Tool().szQuitConfirmCaption);
            m_pQuitConfirmDlg = &confirmation;
            const int nAnswer = confirmation.RunModeless();
            m_pQuitConfirmDlg = nullptr;
            if (m_bSessionDoneWaiting) {
                // The session ended while the confirmation was open: it counts as "&No".
                m_bSessionDoneWaiting = false;
                OnSessionDone();
            } else if (nAnswer == wxID_OK) {
                m_model.OnQuitConfirmed();
            }
            return;
        }
        case CProgressInfoModel::QuitAction::Close:
            EndModemCall();
            DestroyMonitor();
            EndRun(wxID_CANCEL);
            return;
    }
}

void CProgressInfoDlg::OnMonitorButton() {
    if (m_pMonitorDlg != nullptr) {
        m_pMonitorDlg->Restore();
        m_pMonitorDlg->Raise();
        return;
    }
    OpenMonitor();
}

void CProgressInfoDlg::OnMonitorClosed() { DestroyMonitor(); }

void CProgressInfoDlg::OnCharHook(wxKeyEvent& event) {
    switch (event.GetKeyCode()) {
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER:
            // Enter on a focused button presses that button; elsewhere it is the dialog's OK.
            if (dynamic_cast<wxButton*>(wxWindow::FindFocus()) != nullptr) {
                event.Skip();
                return;
            }
            OnOK();
            return;
        case WXK_ESCAPE:
            OnCancel();
            return;
        default:
            event.Skip();
    }
}

void CProgressInfoDlg::OnMonitorLine(const std::string& strLine) {
    m_model.AddMonitorLine(strLine);
    if (m_pMonitorDlg != nullptr) {
        m_pMonitorDlg->ShowNewText();
    }
}

void CProgressInfoDlg::OnSessionDone() {
    if (m_pQuitConfirmDlg != nullptr) {
        // The confirmation closes as "&No"; the end of the session is handled once its own loop has
        // returned (OnQuit).
        m_bSessionDoneWaiting = true;
        m_pQuitConfirmDlg->EndAsNo();
        return;
    }
    // The session thread has only to return now; it is joined before the next job starts or when
    // this window goes, so that a busy machine, slow to let it finish, never stalls the event loop.
    m_timer.Stop();
    if (ReadProfileInt(kProfConnectionType) == CONN_MODEM) {
        m_modemStart.HangUp();  // ends on a thread of its own: the end of the job goes on at once
    }
    m_showSessionEnd(*this, m_model.SessionSucceeded());
    DestroyMonitor();
    m_model.OnSessionDone();
    Restore();
    EndRun(wxID_OK);
}

void CProgressInfoDlg::OpenMonitor() {
    m_model.OnMonitorOpen();
    // The monitor's Cancel asks this dialog to destroy it, once the monitor's handler has returned.
    m_pMonitorDlg = new CMonitorDlg(m_model.m_monitorText, m_model.Tool().szMonitorCaption,
                                    [this] { CallAfter(&CProgressInfoDlg::OnMonitorClosed); });
}

void CProgressInfoDlg::DestroyMonitor() {
    if (m_pMonitorDlg != nullptr) {
        m_pMonitorDlg->Destroy();
        m_pMonitorDlg = nullptr;
    }
}

void CProgressInfoDlg::EndRun(int nCode) {
    m_timer.Stop();
    m_loop.End(nCode);
}
