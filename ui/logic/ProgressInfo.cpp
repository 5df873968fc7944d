#include "ui/logic/ProgressInfo.h"

#include <algorithm>
#include <cstdlib>

#include "links/JobState.h"
#include "links/Numbering.h"
#include "platform/Format.h"
#include "platform/ProfileKeys.h"
#include "ui/logic/WizardLoop.h"

namespace {
int BaudRateOf(int nBaudIndex) {
    return (nBaudIndex >= 0 && nBaudIndex < kBaudRateCount) ? g_anBaudRate[nBaudIndex] : 0;
}
}  // namespace

bool LinkNeedsAccessWord(int nConnectionType) {
    return nConnectionType == CONN_SERIAL || nConnectionType == CONN_MODEM || nConnectionType == CONN_USB;
}

WindowPlace ProgressDialogPlace(int nScreenWidth, int nScreenHeight) {
    const int h = nScreenWidth / 2;
    const int x = h > 400 ? h + (h - 400) / 10 : 2 * h - 420;
    return {x, nScreenHeight / 2 - 200};
}

WindowPlace MonitorPlace(int nScreenWidth, int nScreenHeight) {
    return {std::abs(nScreenWidth / 2 - 500) * 9 / 10, nScreenHeight / 2 - 250};
}

void CProgressInfoModel::OnInitDialog() {
    m_state = State::Idle;
    m_tool.pfnResetSessionInfo();
    FillInfoLabels();
}

void CProgressInfoModel::FillInfoLabels() {
    m_labels.strFileName = g_strDBFileName.Get();
    m_labels.strSystemName = g_strSystemName.Get();
    m_labels.strDestination = g_strDestination.Get();
    m_labels.strStatus = g_strStatus.Get();
    m_labels.strVersion = g_strVersion.Get();
    m_labels.nRetryCount = g_nRetryCount.load();
    m_labels.dwCurrentBytes = g_dwCurrentBytes.load();
    m_labels.dwTotalBytes = g_dwTotalBytes.load();

    if (!m_tool.bFileLabelByDirection) {
        m_labels.strFileLabel = kFixedFileLabel;
        m_labels.strResetWarning.clear();
    } else if (const int nUpDownSelect = ReadProfileInt(kProfUpDownSelect); nUpDownSelect == 0) {
        m_labels.strFileLabel = kUploadFileLabel;
        m_labels.strResetWarning = g_nResetCheck.load() == 1 ? kResetWarningText : "";
    } else if (nUpDownSelect == 1) {
        m_labels.strFileLabel = kDownloadFileLabel;
        m_labels.strResetWarning.clear();
    }

    m_labels.strDestinationLabel.clear();
    switch (ReadProfileInt(kProfConnectionType)) {
        case CONN_ISDN:
            m_labels.strDestinationLabel = "ISDN Phone No. :";
            break;
        case CONN_TCP:
            m_labels.strDestinationLabel = "IP Address :";
            break;
        case CONN_SERIAL:
            m_labels.strDestinationLabel = "COM Port :";
            m_labels.strDestination =
                FormatText("COM%d, %d bps", g_nPortIndex.load() + 1, BaudRateOf(g_nBaudIndex.load()));
            break;
        case CONN_MODEM:
            m_labels.strDestinationLabel = "Phone No. :";
            break;
        case CONN_USB:
            m_labels.strDestinationLabel = m_tool.szUsbDestinationLabel;
            break;
        default:
            break;
    }
}

std::optional<int> CProgressInfoModel::UpdateProgress() {
    if (m_tool.bRefreshStatus) {
        m_labels.strStatus = g_strStatus.Get();
    }
    m_labels.strVersion = g_strVersion.Get();
    m_labels.nRetryCount = g_nRetryCount.load();
    m_labels.dwCurrentBytes = g_dwCurrentBytes.load();
    m_labels.dwTotalBytes = g_dwTotalBytes.load();
    const uint64_t dwProgressTotal = g_dwProgressTotal.load();
    if (dwProgressTotal == 0) {
        return std::nullopt;
    }
    const uint64_t nPercent = uint64_t{m_labels.dwCurrentBytes} * 100 / dwProgressTotal;
    return static_cast<int>(std::min<uint64_t>(nPercent, 100));
}

ProgressButtons CProgressInfoModel::Buttons() const {
    switch (m_state) {
        case State::Idle:
            return {true, true, true, true};
        case State::Starting:
            return {false, false, false, true};
        case State::ConfiguringModem:
            return {false, false, true, true};
        case State::Busy:
            return {false, false, m_nJobConnectionType == CONN_ISDN, false};
    }
    return {false, false, false, false};
}

bool CProgressInfoModel::BeginStart() {
    if (m_state != State::Idle) {
        return false;
    }
    m_state = State::Starting;
    return true;
}

void CProgressInfoModel::BeginModemStart() {
    if (m_state == State::Starting) {
        m_state = State::ConfiguringModem;
    }
}

void CProgressInfoModel::CancelStart() {
    if (m_state == State::Starting || m_state == State::ConfiguringModem) {
        m_state = State::Idle;
    }
}

void CProgressInfoModel::MarkStarted(int nConnectionType) {
    m_nJobConnectionType = nConnectionType;
    m_state = State::Busy;
    g_bBusy.store(true);
    if (nConnectionType != CONN_ISDN) {
        g_bUserAbort.store(false);
    }
}

bool CProgressInfoModel::SessionSucceeded() const { return g_bTransferSuccess.load(); }

void CProgressInfoModel::OnSessionDone() {
    g_bBusy.store(false);
    m_state = State::Idle;
    g_nWizardStep.store(STEP_RESULT);
    if (m_tool.bStartEventAfterSession) {
        g_evStart.Set();
    }
}

bool CProgressInfoModel::OnCancel() {
    if (m_state != State::Idle && m_state != State::ConfiguringModem) {
        return false;
    }
    g_nWizardStep.store(STEP_EXIT);
    return true;
}

bool CProgressInfoModel::OnBack() {
    if (m_state != State::Idle) {
        return false;
    }
    g_nWizardStep.store(STEP_USER_INFO);
    return true;
}

CProgressInfoModel::QuitAction CProgressInfoModel::OnQuit() {
    switch (m_state) {
        case State::Busy:
            return m_nJobConnectionType == CONN_ISDN ? QuitAction::AskConfirmation : QuitAction::None;
        case State::Starting:
            return QuitAction::None;
        case State::Idle:
        case State::ConfiguringModem:
            break;
    }
    g_nWizardStep.store(STEP_EXIT);
    return QuitAction::Close;
}

void CProgressInfoModel::OnQuitConfirmed() { g_bUserAbort.store(true); }

void CProgressInfoModel::OnMonitorOpen() {
    if (!g_bBusy.load()) {
        m_monitorText.SetBanner(MonitorBanner(m_tool.szMonitorTitleLine));
    }
}
