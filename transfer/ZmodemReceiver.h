// The download worker: writes one block of the database file, received from the system by its
// link's fast path or by the receiving side of ZMODEM. It takes exactly one file, the block: the
// local path and the block size replace the name and size the ZFILE carries.
#pragma once

#include "transfer/ZmodemSession.h"

// The worker's body; the outcome is the session's result. Returns 0.
int ZmodemReceiveThread(CZmodemSession& session);
