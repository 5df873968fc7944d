// Which thread body a job of the progress dialog runs. Every link runs the session thread, except
// the modem link: its configuration dialog and the call are not part of this build, so a modem job
// runs a session that reports the link is not available and fails, as a job on any other link this
// build cannot run does.
#pragma once

#include <functional>

using SessionProc = std::function<int()>;

// Waits for g_evStart, logs "Modem link is not available in this build.", stores the result code
// and tells the front end the session is done, as the session thread does.
int ModemUnavailableSessionProc();

// linkSessions for every link but the modem's (normally SessionThreadProc).
SessionProc ChooseSessionProc(int nConnectionType, const SessionProc& linkSessions);
