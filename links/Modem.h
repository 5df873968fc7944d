// CModem: the data call of the modem link. Dial places a call on the modem chosen in the modem
// configuration ("ModemConf"/"Modem", a modem of the profile's list, platform/ModemDevices.h),
// waits until it is connected, and keeps the open device, which the serial session then uses as
// its port (it works on a copy of the descriptor, so each is closed by its one owner). HangUp ends
// the call and closes the device.
//
// What the modem says reaches LineCallback as the call's events; g_bCallConnected and g_bCallAlive
// tell the other threads whether the call stands. Once connected, a watch thread looks for the loss
// of the call (a hang-up or error on the descriptor, or carrier low) without reading from it.
//
// Dial blocks its thread for up to the traits' wait: run it off the GUI thread. Abort, from any
// thread, ends a dial under way; HangUp must not run while Dial does.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/Event.h"
#include "platform/ModemDevices.h"
#include "platform/ModemLine.h"

// The call's events, as the modem's answers give them.
enum class CallEvent {
    Dialing,       // the dial command went out
    Connected,     // CONNECT
    Busy,          // BUSY
    Disconnected,  // NO CARRIER, NO ANSWER, NO DIALTONE; or the standing call was lost
    ReplyError,    // ERROR: a request failed; the dial waits on
};

// How the call differs between the two tools.
struct CModemTraits {
    const char* szDialingLine = nullptr;  // logged when the dial command goes out; nullptr: nothing
    int nMaxRate;                         // the highest rate of the call, bit/s
    // The wait for the connection: a clock of nWaitSeconds with a dot each second, or (nPasses > 0)
    // passes of nPassPauseMs each with a dot after every nDotEveryPasses-th, given up after nPasses.
    // A row sets the fields of its kind of wait.
    int nWaitSeconds = 0;
    int nPasses = 0;
    int nPassPauseMs = 0;
    int nDotEveryPasses = 0;
    // Shutdown's results when ending the call or closing the device fails.
    int nDropFailedResult;
    int nCloseFailedResult;
};

extern const CModemTraits kDbToolModemTraits;       // dbxfer
extern const CModemTraits kUpgradeToolModemTraits;  // swxfer

// The modems of the profile's list; an entry that is not "<name>|<path>" is left out with a trace
// line that names its key.
std::vector<ModemDevice> ReadModemList();

using ModemLineFactory = std::function<std::unique_ptr<CModemLine>()>;

class CModem {
public:
    static constexpr Milliseconds kWatchInterval{100};

    explicit CModem(const CModemTraits& traits = kDbToolModemTraits, ModemLineFactory makeLine = nullptr);
    ~CModem();
    CModem(const CModem&) = delete;
    CModem& operator=(const CModem&) = delete;

    // Refuses a number that is not dial characters only (with a status line), else Connect; true
    // when it returned 0. Then CommHandle() is the call's descriptor.
    bool Dial(const std::string& strNumber);
    // Shutdown; true when it returned 0.
    bool HangUp();
    // 0 connected; -5 no modem configured; -2 the modem is not listed or cannot be opened, the
    // call cannot be made, or it was busy, did not come about or was given up.
    int Connect();
    // Clears both flags, ends the call and closes the device: 0, or the traits' result for a drop
    // or a close that failed. The device is released either way; the flags stay cleared.
    int Shutdown();
    // Shutdown in two halves: the flags are cleared and the call's device taken from this object at
    // once; the task returned ends the call and closes the device, on any thread, and may outlive
    // this object. Telling the modem takes seconds (guard times, the wait for its OK).
    std::function<int()> TakeShutdown();
    // Any thread: gives up a dial under way.
    void Abort();

    void LineCallback(CallEvent event);

    int CommHandle() const { return m_hComm; }
    const std::string& Number() const { return m_strNumber; }

private:
    int MakeCall(const std::string& strPath);
    bool WaitForClock();
    bool WaitForPasses();
    void OnReply(ModemReply reply);
    void StartWatch();
    void StopWatch();

    const CModemTraits& m_traits;
    ModemLineFactory m_makeLine;
    std::mutex m_lineMutex;  // m_pLine's replacement against Abort from another thread
    std::unique_ptr<CModemLine> m_pLine;
    std::atomic<bool> m_bAbort{false};
    int m_hComm = -1;
    std::string m_strNumber = "0";
    std::thread m_watch;
    CEvent m_evStopWatch{CEvent::Reset::Manual};
};
