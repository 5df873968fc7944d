// The database tool's ISDN session, as its session thread runs it (isdn/IsdnSession.h): one job
// over an ISDN data call; returns 0 or an error code.
#pragma once

int ISDN_RunSession();
