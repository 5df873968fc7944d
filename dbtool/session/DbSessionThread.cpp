#include "dbtool/session/DbSessionThread.h"

#include "dbtool/session/DbSessions.h"
#include "isdn/IsdnDbSession.h"
#include "links/JobState.h"
#include "links/SessionThread.h"
#include "platform/ProfileKeys.h"

namespace {

void PrepareDbJob() {
    g_nUpDownSelect.store(ReadProfileInt(kProfUpDownSelect));
    g_ReceiveQueue.Reset(kReceiveQueueSize);
}

// The modem link runs the serial session on the call's descriptor.
const SessionThreadTool kDbSessionThread{
    .pfnPrepare = PrepareDbJob,
    .apfnSessions = {ISDN_RunSession, TCP_RunSession, SERIAL_RunSession, SERIAL_RunSession, USB_RunSession},
};

}  // namespace

int SessionThreadProc() { return RunSessionThread(kDbSessionThread); }
