#include "links/SessionThread.h"

#include "links/JobState.h"
#include "links/Numbering.h"
#include "links/Sessions.h"
#include "platform/FrontEnd.h"
#include "platform/ProfileKeys.h"
#include "platform/ToolTraits.h"

int SessionThreadProc() {
    const int nConnectionType = ReadProfileInt(kProfConnectionType);
    g_nUpDownSelect.store(ReadProfileInt(kProfUpDownSelect));

    const ToolTraits& traits = GetToolTraits();
    g_abSendBuffer.Reset(traits.nSendBufferSize);
    g_abRecvBuffer.Reset(traits.nRecvBufferSize);
    g_ReceiveQueue.Reset(kReceiveQueueSize);

    g_evStart.Wait();

    switch (nConnectionType) {
        case CONN_ISDN:
            g_nResultCode.store(ISDN_RunSession());
            break;
        case CONN_TCP:
            g_nResultCode.store(TCP_RunSession());
            break;
        case CONN_SERIAL:
        case CONN_MODEM:
            g_nResultCode.store(SERIAL_RunSession());
            break;
        case CONN_USB:
            g_nResultCode.store(USB_RunSession());
            break;
        default:
            // No session: the result stays as the wizard set it (-1).
            break;
    }

    GetFrontEnd().Notify(FrontEndNotification(NotificationKind::SessionDone));
    return 0;
}
