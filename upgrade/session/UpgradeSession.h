// The upgrade tool's session thread and its link sessions. Each session computes the image
// checksum, connects, negotiates the upgrade service (with the boot-ROM checksum), sends the
// image, has the system verify it (sending it again at most seven times after a refusal), asks
// the system to flash it and disconnects. g_bTransferSuccess is set only once the system has
// acknowledged the flash-up; every other ending leaves it clear.
#pragma once

#include "links/Model.h"
#include "upgrade/session/UpgradeJobState.h"

// The thread's body: reads "Connection Type" from the running tool's profile (no up/down
// choice), resets the session buffers (8192/1024 bytes), waits for g_evStart, runs the link's
// upgrade session, stores its result in g_nResultCode and posts SessionDone through the front
// end. A type outside 0 to 4 runs nothing and leaves g_nResultCode as it was (-1). Returns 0.
int UpgradeSessionThreadProc();

// The link sessions (the serial, TCP and USB ones return 0; the ISDN one its result code,
// upgrade/session/IsdnUpgradeSession.h). The modem link runs the serial session on
// the call that the progress dialog placed.
int SERIAL_RunUpgradeSession();
int TCP_RunUpgradeSession();
int USB_RunUpgradeSession();
int ISDN_RunUpgradeSession();
