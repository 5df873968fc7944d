#include "ui/logic/ModemStart.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "links/JobState.h"
#include "links/StatusLog.h"
#include "platform/Clock.h"
#include "platform/ProfileKeys.h"

namespace {

constexpr const char* kDialSucceededLine = "Connecting via MODEM...SUCCESS";
constexpr const char* kDialFailedLine = "Connecting via MODEM...FAIL";

// The modem's background work, in the process: each piece runs on a thread of its own once the
// piece started before it has ended, so that only one at a time tells the modem anything.
class CModemWork {
public:
    ~CModemWork() { Wait(); }

    // Never blocks: the piece waits for its turn on its own thread.
    void Start(std::function<void()> piece) {
        std::lock_guard<std::mutex> lock(m_threadMutex);
        std::thread previous = std::move(m_thread);
        m_thread = std::thread([this, nTurn = m_nStarted++, previous = std::move(previous),
                                piece = std::move(piece)]() mutable {
            WaitForTurn(nTurn);
            if (previous.joinable()) {
                previous.join();  // its piece has ended: only its thread is left
            }
            piece();
            EndTurn();
        });
    }

    // The last piece's thread joins the one before it, so joining it waits for them all.
    void Wait() {
        std::lock_guard<std::mutex> lock(m_threadMutex);
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

private:
    // On the process clock, as every wait is; it ends when the piece before ends, and each piece's
    // own waits end by themselves. In slices, so that a driven clock sees a waiter throughout.
    void WaitForTurn(unsigned long nTurn) {
        static constexpr Milliseconds kSlice{1000};
        std::unique_lock<std::mutex> lock(m_turnMutex);
        while (m_nEnded < nTurn) {
            GetClock().WaitUntil(lock, m_cvTurn, ClockNow() + kSlice, [&] { return m_nEnded >= nTurn; });
        }
    }

    void EndTurn() {
        {
            std::lock_guard<std::mutex> lock(m_turnMutex);
            ++m_nEnded;
        }
        m_cvTurn.notify_all();
    }

    std::mutex m_threadMutex;  // m_thread and m_nStarted, on the threads that start and wait
    std::thread m_thread;      // the last piece started
    unsigned long m_nStarted = 0;
    std::mutex m_turnMutex;
    std::condition_variable m_cvTurn;
    unsigned long m_nEnded = 0;
};

CModemWork& ModemWork() {
    static CModemWork work;
    return work;
}

}  // namespace

void WaitForModemHangUp() { ModemWork().Wait(); }

// What the dial's thread and the window share; the dial's thread keeps it as long as it runs.
struct CModemStart::DialState {
    std::mutex mutex;
    bool bQuit = false;      // the window gave the dial up: nothing reaches it any more
    bool bDialing = false;   // the dial has its turn and uses the modem
    bool bReported = false;  // the dial's end has reached the window
    bool bConnected = false;
    std::function<void(bool)> onDone;
};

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
    m_pDial = std::make_shared<DialState>();
    m_pDial->onDone = std::move(onDialDone);
    ModemWork().Start([pModem = m_pModem, pDial = m_pDial, strNumber] {
        {
            std::lock_guard<std::mutex> lock(pDial->mutex);
            if (pDial->bQuit) {
                return;  // given up before its turn: the modem was never touched
            }
            pDial->bDialing = true;
        }
        const bool bConnected = pModem->Dial(strNumber);
        if (!bConnected) {
            pModem->HangUp();  // releases what the attempt left
        }
        std::unique_lock<std::mutex> lock(pDial->mutex);
        if (pDial->bQuit) {
            lock.unlock();
            // A call that connected all the same is ended at once; and the hang-up also clears
            // the abort that Quit may have left on the modem after the first one.
            pModem->HangUp();
            return;
        }
        if (bConnected) {
            g_hModemComm.store(pModem->CommHandle());
        }
        MonitorPrint(bConnected ? kDialSucceededLine : kDialFailedLine);
        pDial->bConnected = bConnected;
        pDial->bReported = true;
        // Under the lock, so that Quit cannot come between the report and its callback.
        pDial->onDone(bConnected);
    });
    return Outcome::Dialing;
}

bool CModemStart::Finish() {
    if (!m_pDial) {
        return false;
    }
    bool bReported = false;
    bool bConnected = false;
    {
        std::lock_guard<std::mutex> lock(m_pDial->mutex);
        bReported = m_pDial->bReported;
        bConnected = m_pDial->bConnected;
    }
    if (!bReported) {
        Quit();  // the dial has not ended: no call for the job
        return false;
    }
    m_pDial.reset();
    return bConnected;
}

void CModemStart::Quit() {
    if (!m_pDial) {
        HangUp();
        return;
    }
    const std::shared_ptr<DialState> pDial = std::move(m_pDial);
    bool bReported = false;
    std::function<void(bool)> onDone;
    {
        std::lock_guard<std::mutex> lock(pDial->mutex);
        pDial->bQuit = true;
        bReported = pDial->bReported;
        if (!bReported && pDial->bDialing) {
            m_pModem->Abort();
        }
        onDone = std::move(pDial->onDone);
    }
    if (bReported) {
        HangUp();  // the dial had ended: its call goes as at the end of a job
        return;
    }
    g_hModemComm.store(-1);
    MonitorPrint(kDialFailedLine);
    onDone(false);
}

void CModemStart::HangUp() {
    // The call is no longer the job's at once; the modem is told in its turn.
    g_hModemComm.store(-1);
    g_bCallConnected.store(false);
    g_bCallAlive.store(false);
    ModemWork().Start([pModem = m_pModem] { pModem->HangUp(); });
}
