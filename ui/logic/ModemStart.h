// The start of a modem job in the progress dialog, apart from its widgets: the Modem Configuration
// dialog (through a hook), the check that a modem is configured, then the dial on a thread of its
// own, so that the GUI thread goes on drawing the windows and serving the monitor while the call
// is placed ("Connecting via MODEM", dots once a second, "...SUCCESS" or "...FAIL"). Quit during
// the dial gives the call up at once. The call stands until the session has ended.
//
// The modem is used by its background work only, one piece after another: the dials and the
// hang-ups, each on a thread of its own, as telling the modem takes seconds (the escape's guard
// times, the wait for its OK). A dial given up by Quit ends in the background with its own
// hang-up, and a hang-up goes on while the job's end does. Either may outlast the progress dialog,
// so the work owns the modem; the next dial waits for it, and so does the end of the wizard
// (WaitForModemHangUp).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "links/Modem.h"

inline constexpr const char* kModemNotConfiguredText =
    "Modem is not configured.\n\nPlease configure your modem before you try to make a modem connection.";
inline constexpr const char* kModemWarningCaption = "Modem Connection Warning";

class CModemStart {
public:
    enum class Outcome { Cancelled, NotConfigured, Dialing };

    explicit CModemStart(std::shared_ptr<CModem> pModem) : m_pModem(std::move(pModem)) {}
    // Gives up a dial under way (Quit).
    ~CModemStart();
    CModemStart(const CModemStart&) = delete;
    CModemStart& operator=(const CModemStart&) = delete;

    // GUI thread. runConfig runs the Modem Configuration dialog (true for OK). When a modem is
    // configured, the dial starts once the modem's earlier work has ended; onDialDone(success) is
    // called once: on the dial's thread when it ends, or by Quit when Quit comes first.
    Outcome Begin(const std::function<bool()>& runConfig, const std::string& strNumber,
                  std::function<void(bool)> onDialDone);
    // GUI thread, once onDialDone has come: true when the call stands (g_hModemComm is its port).
    bool Finish();
    // GUI thread: Quit (or the close box). Returns at once. A dial under way is given up: its end
    // is reported now as "...FAIL" and onDialDone(false); nothing of it reaches the caller later,
    // and a call that still connects is hung up, never the job's port. Without a dial: HangUp.
    void Quit();
    // GUI thread: the job has ended: the call is no longer the job's port, and its hang-up starts.
    void HangUp();

    bool IsDialing() const { return m_pDial != nullptr; }

private:
    struct DialState;

    std::shared_ptr<CModem> m_pModem;
    std::shared_ptr<DialState> m_pDial;  // the dial begun and not yet finished or given up
};

// Returns when the modem's background work has ended (at once when none runs): the last hang-up,
// and a dial given up by Quit, which ends with its own.
void WaitForModemHangUp();
