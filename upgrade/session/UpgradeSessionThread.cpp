#include "links/SessionThread.h"
#include "upgrade/session/UpgradeSession.h"

namespace {

// No direction to read and no receive queue: nothing to prepare. The modem call's descriptor is
// the serial session's port.
const SessionThreadTool kUpgradeSessionThread{
    .apfnSessions = {ISDN_RunUpgradeSession, TCP_RunUpgradeSession, SERIAL_RunUpgradeSession,
                     SERIAL_RunUpgradeSession, USB_RunUpgradeSession},
};

}  // namespace

int UpgradeSessionThreadProc() { return RunSessionThread(kUpgradeSessionThread); }
