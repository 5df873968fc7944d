// The upload worker: moves one block of the database file to the system by its link's fast path or
// by the sending side of ZMODEM, paced as SenderPacing.h says.
#pragma once

#include "transfer/ZmodemSession.h"

// The worker's body; the outcome is the session's result. Returns 0.
int ZmodemSendThread(CZmodemSession& session);
