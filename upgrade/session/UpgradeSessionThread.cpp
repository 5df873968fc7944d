#include "links/SessionThread.h"
#include "platform/ToolTraits.h"
#include "upgrade/session/UpgradeSession.h"

namespace {

// No direction to read and no receive queue: nothing to prepare.
const SessionThreadTool kUpgradeSessionThread{
    nullptr,
    {ISDN_RunUpgradeSession, TCP_RunUpgradeSession, SERIAL_RunUpgradeSession, MODEM_RunUpgradeSession,
     USB_RunUpgradeSession},
};

}  // namespace

// The ZMODEM sender follows the tool traits (transfer/SenderPacing.h).
void SelectUpgradeTool() { SetToolTraits(kUpgradeToolTraits); }

int UpgradeSessionThreadProc() { return RunSessionThread(kUpgradeSessionThread); }
