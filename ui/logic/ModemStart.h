// The start of a modem job in the progress dialog, apart from its widgets: the Modem Configuration
// dialog (through a hook), the check that a modem is configured, then the dial on a thread of its
// own, so that the GUI thread goes on drawing the windows and serving the monitor while the call
// is placed ("Connecting via MODEM", dots once a second, "...SUCCESS" or "...FAIL"). Quit during
// the dial gives the call up and hangs up. The call stands until the session has ended.
//
// The hang-up runs on a thread of its own too: telling the modem takes seconds (the escape's guard
// times, the wait for its OK), and the job's end goes on meanwhile. It may outlast the progress
// dialog; the next dial waits for it, and so does the end of the wizard (WaitForModemHangUp).
#pragma once

#include <functional>
#include <string>
#include <thread>

#include "links/Modem.h"

inline constexpr const char* kModemNotConfiguredText =
    "Modem is not configured.\n\nPlease configure your modem before you try to make a modem connection.";
inline constexpr const char* kModemWarningCaption = "Modem Connection Warning";

class CModemStart {
public:
    enum class Outcome { Cancelled, NotConfigured, Dialing };

    explicit CModemStart(CModem& modem) : m_modem(modem) {}
    // Gives up a dial under way.
    ~CModemStart();
    CModemStart(const CModemStart&) = delete;
    CModemStart& operator=(const CModemStart&) = delete;

    // GUI thread. runConfig runs the Modem Configuration dialog (true for OK). When a modem is
    // configured, the dial starts; onDialDone(success) is called on the dial's thread when it ends.
    Outcome Begin(const std::function<bool()>& runConfig, const std::string& strNumber,
                  std::function<void(bool)> onDialDone);
    // GUI thread, once onDialDone has come: true when the call stands (g_hModemComm is its port).
    bool Finish();
    // GUI thread: Quit (or the close box) while the dial runs: the call is given up and hung up.
    void Quit();
    // GUI thread: the job has ended: the call is no longer the job's port, and its hang-up starts.
    void HangUp();

    bool IsDialing() const { return m_dial.joinable(); }

private:
    CModem& m_modem;
    std::thread m_dial;
    bool m_bConnected = false;  // written by the dial's thread, read after the join
};

// Returns when the last hang-up has ended (at once when none runs).
void WaitForModemHangUp();
