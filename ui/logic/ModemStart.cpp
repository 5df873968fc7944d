#include "ui/logic/ModemStart.h"

#include <mutex>

#include "links/JobState.h"
#include "links/StatusLog.h"
#include "platform/ProfileKeys.h"

namespace {

// The hang-up under way, one at a time in the process.
class CModemHangUp {
public:
    ~CModemHangUp() { Wait(); }

    void Start(std::function<int()> shutdown) {
        std::lock_guard<std::mutex> lock(m_mutex);
        JoinLocked();  // the last one has ended already: the dial in between waited for it
        m_thread = std::thread([shutdown = std::move(shutdown)] { shutdown(); });
    }

    void Wait() {
        std::lock_guard<std::mutex> lock(m_mutex);
        JoinLocked();
    }

private:
    void JoinLocked() {
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

    std::mutex m_mutex;
    std::thread m_thread;
};

CModemHangUp& PendingHangUp() {
    static CModemHangUp hangUp;
    return hangUp;
}

}  // namespace

void WaitForModemHangUp() { PendingHangUp().Wait(); }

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
        WaitForModemHangUp();  // the last call's modem is free again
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
    g_hModemComm.store(-1);
    m_bConnected = false;
    PendingHangUp().Start(m_modem.TakeShutdown());
}
