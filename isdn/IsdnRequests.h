// The request steps of the ISDN session: each builds its frame in g_abFrame, sends it, awaits the
// send's confirmation and then the system's reply, and turns the outcome into the session's result
// code, writing its protocol line first.
#pragma once

#include <cstdint>
#include <initializer_list>

// NEGO_START awaited for a second; without it the session goes on (0). Line down: 28.
int ISDN_WaitNegoStart();
int ISDN_PasswordReq();
int ISDN_ServiceReq();
// Ends with the tool's check of the version text, which also keeps it in g_strVersion.
int ISDN_VersionReq(int (*pfnCheckVersion)());
// DATABASE_INF for the block; the DATABASE_RES must echo its address and size.
int ISDN_DatabaseInf(uint32_t dwAddress, uint32_t dwSize);
int ISDN_StartReq();
// SERVICE_END_INF with the service code and the restart flag; only its confirmation is awaited.
int ISDN_EndService(bool bRestart);

// The frame buffer filled with these bytes.
void ISDN_BuildFrame(std::initializer_list<uint8_t> bytes);

// What a request step writes and returns when its send is not confirmed.
struct RequestStep {
    int nConfKind;
    const char* szConfTimeout;   // protocol line, then TIMEOUT_CAPI
    const char* szConfLineDown;  // protocol line, then nLineDownResult
    int nReplyKind;
    int nLineDownResult;
};
// Clears the flags of both waits, sends the frame and awaits its confirmation: 0, or the step's
// result. The reply's flags are cleared first, so that a reply overtaking the confirmation counts.
int ISDN_SendAndConfirm(const RequestStep& step);

// The database tool's model check of the received version text (with its message box): 0 when it fits, else 1.
int ISDN_CheckSystemVersion();
