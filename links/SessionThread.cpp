#include "links/SessionThread.h"

#include "links/JobState.h"
#include "links/Numbering.h"
#include "platform/FrontEnd.h"
#include "platform/ProfileKeys.h"
#include "platform/ToolTraits.h"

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
