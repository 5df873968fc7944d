#include "links/SessionThread.h"

#include "links/JobState.h"
#include "links/Numbering.h"
#include "links/Sessions.h"
#include "platform/FrontEnd.h"
#include "platform/ProfileKeys.h"
#include "platform/ToolTraits.h"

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

int RunSessionThread(const SessionThreadTool& tool) {
    const int nConnectionType = ReadProfileInt(kProfConnectionType);
    if (tool.pfnPrepare != nullptr) {
        tool.pfnPrepare();
    }

    const ToolTraits& traits = GetToolTraits();
    g_abSendBuffer.Reset(traits.nSendBufferSize);
    g_abRecvBuffer.Reset(traits.nRecvBufferSize);

    g_evStart.Wait();

    if (nConnectionType >= CONN_ISDN && nConnectionType <= CONN_USB) {
        g_nResultCode.store(tool.apfnSessions[nConnectionType]());
    }

    GetFrontEnd().Notify(FrontEndNotification(NotificationKind::SessionDone));
    return 0;
}

int SessionThreadProc() { return RunSessionThread(kDbSessionThread); }
