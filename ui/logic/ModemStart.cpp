#include "ui/logic/ModemStart.h"

#include "links/JobState.h"
#include "links/StatusLog.h"
#include "platform/ProfileKeys.h"

CModemStart::~CModemStart() {
    if (IsDialing()) {
        Quit();
    }
}

CModemStart::Outcome CModemStart::Begin(const std::function<bool()>& runConfig, const std::string& strNumber,
                                        std::function<void(bool)> onDialDone) {
    if (!runConfig()) {
        return Outcome::Cancelled;
    }
    if (ReadProfileInt(kProfModem) == -1) {
        return Outcome::NotConfigured;
    }
    MonitorPrint("Connecting via MODEM");
    m_bConnected = false;
    m_dial = std::thread([this, strNumber, onDone = std::move(onDialDone)] {
        const bool bConnected = m_modem.Dial(strNumber);
        if (bConnected) {
            g_hModemComm.store(m_modem.CommHandle());
            MonitorPrint("Connecting via MODEM...SUCCESS");
        } else {
            m_modem.HangUp();
            MonitorPrint("Connecting via MODEM...FAIL");
        }
        m_bConnected = bConnected;
        onDone(bConnected);
    });
    return Outcome::Dialing;
}

bool CModemStart::Finish() {
    if (m_dial.joinable()) {
        m_dial.join();
    }
    return m_bConnected;
}

void CModemStart::Quit() {
    m_modem.Abort();
    if (m_dial.joinable()) {
        m_dial.join();
    }
    HangUp();
}

void CModemStart::HangUp() {
    m_modem.HangUp();
    g_hModemComm.store(-1);
    m_bConnected = false;
}
