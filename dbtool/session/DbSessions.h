// The link sessions the session thread runs: each runs one job over its link to its end and
// returns the job's result code. The serial, TCP and USB sessions return 1 whatever happened
// (g_bTransferSuccess tells success); the ISDN session returns 0 or an error code.
// The ISDN session is declared in isdn/IsdnDbSession.h.
#pragma once

int TCP_RunSession();
int SERIAL_RunSession();
int USB_RunSession();
