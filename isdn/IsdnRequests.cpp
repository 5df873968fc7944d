#include "isdn/IsdnRequests.h"

#include <cstring>
#include <initializer_list>

#include "isdn/IsdnReplies.h"
#include "isdn/IsdnResults.h"
#include "isdn/IsdnSettings.h"
#include "isdn/ProtocolOutput.h"
#include "links/JobState.h"
#include "links/PacketTable.h"
#include "links/StatusLog.h"

void ISDN_BuildFrame(std::initializer_list<uint8_t> bytes) {
    std::memcpy(g_abFrame, bytes.begin(), bytes.size());
    g_nFrameLength = uint16_t(bytes.size());
}

int ISDN_SendAndConfirm(const RequestStep& step) {
    ISDN_PrepareWait(step.nConfKind);
    ISDN_PrepareWait(step.nReplyKind);
    ISDN_SendFrame(1);
    switch (ISDN_WaitReply(step.nConfKind)) {
        case 0:
            return 0;
        case ERROR_LINE_DISCONNECTED:
            ProtocolPrintf("%s", step.szConfLineDown);
            return step.nLineDownResult;
        default:
            ProtocolPrintf("%s", step.szConfTimeout);
            return TIMEOUT_CAPI;
    }
}

int ISDN_WaitNegoStart() {
    switch (ISDN_WaitReply(WAIT_NEGO_START)) {
        case ERROR_TIMEOUT_RESP:
            ProtocolPrintf("ERROR : Did not receive NEGO_START\n");
            return 0;
        case ERROR_LINE_DISCONNECTED:
            ProtocolPrintf("ERROR : Disconnection while waiting for NEGO_START\n");
            return ERROR_DISC_NEGOTIATION;
        default:
            return 0;
    }
}

int ISDN_PasswordReq() {
    SetStatusText("PASSWORD_VERIFY");
    const AdminPassword password = g_abAdminPassword.Get();
    if (password[0] != 0) {
        ISDN_BuildFrame({STX, CLASS_NEGO, TYPE_PASSWORD_REQ, 4, password[0], password[1], password[2], password[3],
                         ETX});
    } else {
        ISDN_BuildFrame({STX, CLASS_NEGO, TYPE_PASSWORD_REQ, 0, ETX});
    }
    const RequestStep step{WAIT_PASSWORD_REQ_CONF, "ERROR : CAPI Timeout while sending PASSWORD_REQ\n",
                           "ERROR : Disconnection while sending PASSWORD_REQ\n", WAIT_PASSWORD_ACK,
                           ERROR_DISC_NEGOTIATION};
    if (const int nResult = ISDN_SendAndConfirm(step); nResult != 0) {
        return nResult;
    }
    switch (ISDN_WaitReply(step.nReplyKind)) {
        case REPLY_ACK: return 0;
        case REPLY_NACK: return ERROR_PASSWORD_NACK;
        case ERROR_LINE_DISCONNECTED:
            ProtocolPrintf("ERROR : Disconnection while waiting for PASSWORD_REQ response\n");
            return ERROR_DISC_NEGOTIATION;
        default:
            ProtocolPrintf("ERROR : No response for PASSWORD_REQ\n");
            return ERROR_SERVICE_NEGOTIATION;
    }
}

int ISDN_ServiceReq() {
    SetStatusText("SERVICE_REQ");
    ISDN_BuildFrame({STX, CLASS_NEGO, TYPE_SERVICE_REQ, 1, g_bySessionService, ETX});
    const RequestStep step{WAIT_SERVICE_REQ_CONF, "ERROR : CAPI Timeout while sending SERVICE_REQ\n",
                           "ERROR : Disconnection while sending SERVICE_REQ\n", WAIT_SERVICE_ACK,
                           ERROR_DISC_NEGOTIATION};
    if (const int nResult = ISDN_SendAndConfirm(step); nResult != 0) {
        return nResult;
    }
    switch (ISDN_WaitReply(step.nReplyKind)) {
        case REPLY_ACK: return 0;
        case REPLY_NACK: return ERROR_SERVICE_NACK;
        case ERROR_LINE_DISCONNECTED:
            ProtocolPrintf("ERROR : Disconnection while waiting for SERVICE_REQ response\n");
            return ERROR_DISC_NEGOTIATION;
        default:
            ProtocolPrintf("ERROR : No response for SERVICE_REQ\n");
            return ERROR_SERVICE_NEGOTIATION;
    }
}

int ISDN_VersionReq(int (*pfnCheckVersion)()) {
    SetStatusText("VERSION_REQ");
    ISDN_BuildFrame({STX, CLASS_NEGO, TYPE_VERSION_REQ, ETX});
    const RequestStep step{WAIT_VERSION_REQ_CONF, "ERROR : CAPI Timeout while sending VERSION_REQ\n",
                           "ERROR : Disconnection while sending VERSION_REQ\n", WAIT_VERSION_INF,
                           ERROR_DISC_NEGOTIATION};
    if (const int nResult = ISDN_SendAndConfirm(step); nResult != 0) {
        return nResult;
    }
    switch (ISDN_WaitReply(step.nReplyKind)) {
        case 0: return pfnCheckVersion();
        case ERROR_LINE_DISCONNECTED:
            ProtocolPrintf("ERROR : Disconnection while waiting for VERSION_INF\n");
            return ERROR_DISC_NEGOTIATION;
        default:
            ProtocolPrintf("ERROR : No VERSION_INF from %s\n", g_IsdnSettings.pszSystemName);
            return ERROR_NO_RESPONSE;
    }
}

int ISDN_DatabaseInf(uint32_t dwAddress, uint32_t dwSize) {
    SetStatusText("DATABASE_INF");
    const uint8_t abRange[8] = {uint8_t(dwAddress >> 24), uint8_t(dwAddress >> 16), uint8_t(dwAddress >> 8),
                                uint8_t(dwAddress),       uint8_t(dwSize >> 24),    uint8_t(dwSize >> 16),
                                uint8_t(dwSize >> 8),     uint8_t(dwSize)};
    // The system takes the 12 bytes without the ETX.
    ISDN_BuildFrame({STX, CLASS_NEGO, TYPE_DATABASE_INF, 8, abRange[0], abRange[1], abRange[2], abRange[3],
                     abRange[4], abRange[5], abRange[6], abRange[7]});
    const RequestStep step{WAIT_DATABASE_INF_CONF, "ERROR : CAPI Timeout while sending DATABASE_INF\n",
                           "ERROR : Disconnection while sending DATABASE_INF\n", WAIT_DATABASE_RES,
                           ERROR_DISC_NEGOTIATION};
    if (const int nResult = ISDN_SendAndConfirm(step); nResult != 0) {
        return nResult;
    }
    switch (ISDN_WaitReply(step.nReplyKind)) {
        case 0: break;
        case ERROR_LINE_DISCONNECTED:
            ProtocolPrintf("ERROR : Disconnection while waiting for DATABASE_RES\n");
            return ERROR_DISC_NEGOTIATION;
        default:
            ProtocolPrintf("ERROR : No DATABASE_RES from %s\n", g_IsdnSettings.pszSystemName);
            return ERROR_NO_RESPONSE;
    }

    uint16_t wLength = 0;
    if (g_ReceiveQueue.Read(reinterpret_cast<uint8_t*>(&wLength), int(sizeof wLength)) < int(sizeof wLength)) {
        ProtocolPrintf("ERROR : No DATABASE_RES in temporary buffer\n");
        return ERROR_DISC_NEGOTIATION;
    }
    // The length is checked before anything is copied into the frame buffer.
    if (wLength != kFrameMinDatabaseRes || g_ReceiveQueue.Read(g_abFrame, wLength) != wLength) {
        ProtocolPrintf("ERROR : Reading from temporary buffer error\n");
        g_ReceiveQueue.Clear();
        return ERROR_DISC_NEGOTIATION;
    }
    if (std::memcmp(g_abFrame + 4, abRange, sizeof abRange) != 0) {
        ProtocolPrintf("ERROR : DATABASE_RES does not match the block's address and size\n");
        return ERROR_DISC_NEGOTIATION;
    }
    return 0;
}

int ISDN_StartReq() {
    SetStatusText(GetIsdnToolTraits().szStartStateWord);
    ISDN_BuildFrame({STX, CLASS_NEGO, TYPE_START_REQ, 1, g_bySessionService, ETX});
    const RequestStep step{WAIT_START_REQ_CONF, "ERROR : CAPI Timeout while sending START_REQ\n",
                           "ERROR : Disconection while sending START_REQ\n", WAIT_START_ACK, ERROR_DISC_NEGOTIATION};
    if (const int nResult = ISDN_SendAndConfirm(step); nResult != 0) {
        return nResult;
    }
    switch (ISDN_WaitReply(step.nReplyKind)) {
        case 0: return 0;
        case ERROR_LINE_DISCONNECTED:
            ProtocolPrintf("ERROR : Disconnection while waiting for START_ACK\n");
            return ERROR_DISC_NEGOTIATION;
        default:
            ProtocolPrintf("ERROR : No START_ACK from %s\n", g_IsdnSettings.pszSystemName);
            return ERROR_NO_RESPONSE;
    }
}

int ISDN_EndService(bool bRestart) {
    SetStatusText("SERVICE_TERMINATION");
    ISDN_BuildFrame({STX, CLASS_SERVICE_END, TYPE_SERVICE_END_INF, 2, g_bySessionService, uint8_t(bRestart ? 1 : 0),
                     ETX});
    ISDN_PrepareWait(WAIT_SERVICE_END_INF_CONF);
    ISDN_SendFrame(1);
    switch (ISDN_WaitReply(WAIT_SERVICE_END_INF_CONF)) {
        case 0: return 0;
        case ERROR_LINE_DISCONNECTED:
            ProtocolPrintf("ERROR : Disconection while sending SERVICE_END_INF\n");
            return ERROR_DISC_NEGOTIATION;
        default:
            ProtocolPrintf("ERROR : CAPI Timeout while sending SERVICE_END_INF\n");
            return TIMEOUT_CAPI;
    }
}
