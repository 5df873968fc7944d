#include "links/JobState.h"
#include "links/Numbering.h"
#include "platform/FrontEnd.h"
#include "platform/ProfileKeys.h"
#include "platform/ToolTraits.h"
#include "transfer/SenderPacing.h"
#include "upgrade/session/UpgradeSession.h"

void SelectUpgradeTool() {
    SetToolTraits(kUpgradeToolTraits);
    SetSenderTraits(kUpgradeSenderTraits);
}

int UpgradeSessionThreadProc() {
    const int nConnectionType = ReadProfileInt(kProfConnectionType);

    const ToolTraits& traits = GetToolTraits();
    g_abSendBuffer.Reset(traits.nSendBufferSize);
    g_abRecvBuffer.Reset(traits.nRecvBufferSize);

    g_evStart.Wait();

    switch (nConnectionType) {
        case CONN_ISDN:
            g_nResultCode.store(ISDN_RunUpgradeSession());
            break;
        case CONN_TCP:
            g_nResultCode.store(TCP_RunUpgradeSession());
            break;
        case CONN_SERIAL:
            g_nResultCode.store(SERIAL_RunUpgradeSession());
            break;
        case CONN_MODEM:
            g_nResultCode.store(MODEM_RunUpgradeSession());
            break;
        case CONN_USB:
            g_nResultCode.store(USB_RunUpgradeSession());
            break;
        default:
            // No session: the result stays as the wizard set it (-1).
            break;
    }

    GetFrontEnd().Notify(FrontEndNotification(NotificationKind::SessionDone));
    return 0;
}
