// The request steps of the ISDN session: each builds its frame in g_abFrame, sends it, awaits the
// send's confirmation and then the system's reply, and turns the outcome into the session's result
// code, writing its protocol line first.
#pragma once

#include <cstdint>

// NEGO_START awaited for a second; without it the session goes on (0). Line down: 28.
int ISDN_WaitNegoStart();
int ISDN_PasswordReq();
int ISDN_ServiceReq();
// Ends with the model check of the version text (a confirmed mismatch: 1).
int ISDN_VersionReq();
// DATABASE_INF for the block; the DATABASE_RES must echo its address and size.
int ISDN_DatabaseInf(uint32_t dwAddress, uint32_t dwSize);
int ISDN_StartReq();
// SERVICE_END_INF with the service code and the restart flag; only its confirmation is awaited.
int ISDN_EndService(bool bRestart);

// The model check of the received version text (with its message box): 0 when it fits, else 1.
int ISDN_CheckSystemVersion();
