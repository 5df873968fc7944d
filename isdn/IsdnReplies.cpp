#include "isdn/IsdnReplies.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "isdn/ConnectionHooks.h"
#include "isdn/ConnectionManager.h"
#include "isdn/IsdnFiles.h"
#include "isdn/IsdnSettings.h"
#include "isdn/ProtocolOutput.h"
#include "links/JobState.h"
#include "links/Numbering.h"
#include "links/PacketTable.h"
#include "links/StatusLog.h"
#include "platform/Clock.h"

bool g_bGotNegoStart = false;
bool g_bGotPasswordAck = false;
bool g_bGotPasswordNack = false;
bool g_bGotServiceAck = false;
bool g_bGotServiceNack = false;
bool g_bGotVersionInf = false;
bool g_bGotDatabaseRes = false;
bool g_bGotStartAck = false;
bool g_bGotChecksumAck = false;
bool g_bGotChecksumNack = false;
bool g_bGotRestartAck = false;
bool g_bGotData = false;
bool g_bGotDataAck = false;
bool g_bGotDataNack = false;
bool g_bGotFlashUpAck = false;
bool g_bGotPacketFail = false;

char g_szIsdnVersionText[kIsdnVersionTextSize] = {};
uint8_t g_nChecksumId = 0;
uint8_t g_nRestartId = 0;
uint8_t g_abLastPacketNumber[4] = {};
uint8_t g_bySessionService = SVC_UPLOAD;
int g_nTotalRetries = 0;
int g_nDotCount = 0;

uint8_t g_abFrame[kIsdnFrameSize] = {};
uint16_t g_nFrameLength = 0;

namespace {

using enum ReplyEnd;
using enum ReplyTiming;

const ReplyKindRow kDbRows[] = {
    {WAIT_LISTEN_CONF, WAIT_LISTEN_CONF, ListenConfirmed, nullptr, nullptr, Others, false, nullptr, nullptr},
    {WAIT_B3_CONNECTED, WAIT_B3_CONNECTED, B3Connected, nullptr, nullptr, LineConnection, false, nullptr, nullptr},
    {WAIT_NEGO_START, WAIT_NEGO_START, Flag, &g_bGotNegoStart, nullptr, OneSecondOnce, false, nullptr, nullptr},
    {WAIT_SERVICE_REQ_CONF, WAIT_SERVICE_REQ_CONF, DataConfirmed, nullptr, nullptr, Others, false, nullptr, nullptr},
    {WAIT_VERSION_REQ_CONF, WAIT_VERSION_REQ_CONF, DataConfirmed, nullptr, nullptr, Others, false, nullptr, nullptr},
    {WAIT_DATABASE_INF_CONF, WAIT_DATABASE_INF_CONF, DataConfirmed, nullptr, nullptr, Others, false, nullptr, nullptr},
    {WAIT_START_REQ_CONF, WAIT_START_REQ_CONF, DataConfirmed, nullptr, nullptr, Others, false, nullptr, nullptr},
    {WAIT_CHECKSUM_INF_CONF, WAIT_CHECKSUM_INF_CONF, DataConfirmed, nullptr, nullptr, Others, false, nullptr, nullptr},
    {WAIT_RESTART_REQ_CONF, WAIT_RESTART_REQ_CONF, DataConfirmed, nullptr, nullptr, Others, false, nullptr, nullptr},
    {WAIT_DATA_PC_CONF, WAIT_DATA_PC_CONF, DataConfirmed, nullptr, nullptr, Others, false, nullptr, nullptr},
    {WAIT_SERVICE_ACK, WAIT_SERVICE_ACK, AckOrNack, &g_bGotServiceAck, &g_bGotServiceNack, Negotiation, true,
     "Received SERVICE_ACK\n", "Received SERVICE_NACK\n"},
    {WAIT_VERSION_INF, WAIT_VERSION_INF, Flag, &g_bGotVersionInf, nullptr, Negotiation, true, nullptr, nullptr},
    {WAIT_DATABASE_RES, WAIT_DATABASE_RES, Flag, &g_bGotDatabaseRes, nullptr, Negotiation, true, nullptr, nullptr},
    {WAIT_START_ACK, WAIT_START_ACK, Flag, &g_bGotStartAck, nullptr, Negotiation, true, nullptr, nullptr},
    {WAIT_CHECKSUM_ACK, WAIT_CHECKSUM_ACK, AckOrNack, &g_bGotChecksumAck, &g_bGotChecksumNack, Checksum, true,
     "Received CHECKSUM_ACK\n", "Received CHECKSUM_NACK\n"},
    {WAIT_RESTART_ACK, WAIT_RESTART_ACK, Flag, &g_bGotRestartAck, nullptr, Others, true, nullptr, nullptr},
    {WAIT_DATA_ACK, WAIT_DATA_ACK, AckOrNack, &g_bGotDataAck, &g_bGotDataNack, DataTransfer, true,
     "Received DATA_ACK\n", "Received DATA_NACK\n"},
    {WAIT_PASSWORD_REQ_CONF, WAIT_PASSWORD_REQ_CONF, DataConfirmed, nullptr, nullptr, Others, false, nullptr, nullptr},
    {WAIT_PASSWORD_ACK, WAIT_PASSWORD_ACK, AckOrNack, &g_bGotPasswordAck, &g_bGotPasswordNack, Negotiation, true,
     "Received PASSWORD_ACK\n", "Received PASSWORD_NACK\n"},
    {WAIT_FLASH_UP_REQ_CONF, WAIT_FLASH_UP_REQ_CONF, FirstPoll, nullptr, nullptr, Others, false, nullptr, nullptr},
    {WAIT_FLASH_UP_ACK, WAIT_FLASH_UP_ACK, Flag, &g_bGotFlashUpAck, nullptr, Others, true, nullptr, nullptr},
    {WAIT_DATA_PC, WAIT_DATA_PC, Flag, &g_bGotData, nullptr, NegotiationLessOne, false, nullptr, nullptr},
    {WAIT_DATA_ACK_CONF, WAIT_DATA_ACK_CONF, DataConfirmed, nullptr, nullptr, Others, false, nullptr, nullptr},
    {WAIT_SERVICE_END_INF_CONF, WAIT_SERVICE_END_INF_CONF, DataConfirmed, nullptr, nullptr, Others, false, nullptr,
     nullptr},
};

std::span<const ReplyKindRow> g_replyKinds = kDbRows;

// A row the table lacks waits for nothing and fails at once.
const ReplyKindRow kUnknownKind{-1, -1, FirstPoll, nullptr, nullptr, Others, false, nullptr, nullptr};

const ReplyKindRow& RowOf(int nKind) {
    for (const ReplyKindRow& row : g_replyKinds) {
        if (row.nKind == nKind) {
            return row;
        }
    }
    return kUnknownKind;
}

struct WaitTiming {
    int nSeconds;
    int nPeriods;
};

WaitTiming TimingOf(ReplyTiming timing) {
    const IsdnSettings& s = g_IsdnSettings;
    switch (timing) {
        case LineConnection: return {s.nWaitLineConnection, s.nRetryLineConnection};
        case Negotiation: return {s.nWaitNegotiation, s.nRetryNegotiation};
        case Checksum: return {s.nWaitChecksum, s.nRetryChecksum};
        case DataTransfer: return {s.nWaitDataTransfer, s.nRetryDataTransfer};
        case OneSecondOnce: return {1, 1};
        case NegotiationLessOne: return {s.nWaitNegotiation, s.nRetryNegotiation - 1};
        case Others: break;
    }
    return {s.nWaitOthers, s.nRetryOthers};
}

long long WholeSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(ClockNow().time_since_epoch()).count();
}

void PacketLogText(const char* szText) {
    if (g_pPacketLog != nullptr) {
        std::fputs(szText, g_pPacketLog);
    }
}

// DATABASE_RES and DATA blocks wait in the receive queue as a 2-byte length (machine order) and the
// block. A block the queue has no room for is dropped whole, never cut.
void QueueBlock() {
    const uint16_t wLength = uint16_t(g_nRxBlockLength);
    if (g_ReceiveQueue.GetFreeSpace() < int(sizeof wLength + g_nRxBlockLength)) {
        ProtocolPrintf("ERROR : Receive queue is full, a block of %u bytes is dropped\n", unsigned(wLength));
        return;
    }
    g_ReceiveQueue.Write(reinterpret_cast<const uint8_t*>(&wLength), int(sizeof wLength));
    g_ReceiveQueue.Write(g_abRxBlock, int(g_nRxBlockLength));
}

void Garbage() {
    ProtocolBeginText();
    ProtocolAppendf("\nGarbage data block : ");
    for (size_t i = 0; i < g_nRxBlockLength; ++i) {
        ProtocolAppendf("%02x", g_abRxBlock[i]);
    }
    ProtocolAppendf("\n");
    ProtocolHandOut(PROTOCOL_KIND_TEXT, nullptr, 0);
    PacketLogText("GARBAGE BLOCK : ");
}

// A reply of LEN 1 whose data byte must be the expected one; others are dropped.
void OneByteReply(uint8_t byExpected, const char* szLabel, bool& bFlag) {
    if (g_nRxBlockLength >= 6 && g_abRxBlock[3] == 1 && g_abRxBlock[4] == byExpected) {
        PacketLogText(szLabel);
        bFlag = true;
    }
}

// bDatabase: the database tool's packets (DATABASE_RES, DATA_PC) are taken.
bool ClassifyNego(uint8_t byType, bool bDatabase) {
    const uint8_t* b = g_abRxBlock;
    const size_t n = g_nRxBlockLength;
    switch (byType) {
        case TYPE_NEGO_START:
            PacketLogText("NEGO_START    : ");
            g_bGotNegoStart = true;
            return true;
        case TYPE_SERVICE_ACK:
            OneByteReply(g_bySessionService, "SERVICE_ACK   : ", g_bGotServiceAck);
            return true;
        case TYPE_SERVICE_NACK:
            OneByteReply(g_bySessionService, "SERVICE_NACK  : ", g_bGotServiceNack);
            return true;
        case TYPE_START_ACK:
            OneByteReply(g_bySessionService, "START_ACK     : ", g_bGotStartAck);
            return true;
        case TYPE_VERSION_INF: {
            // The text is LEN bytes from byte 4, bounded by the block (its ETX excluded) and the buffer.
            size_t nText = n >= 5 ? b[3] : 0;
            if (nText > n - 5) {
                nText = n - 5;
            }
            if (nText >= kIsdnVersionTextSize) {
                nText = kIsdnVersionTextSize - 1;
            }
            std::memcpy(g_szIsdnVersionText, b + 4, nText);
            g_szIsdnVersionText[nText] = 0;
            PacketLogText("VERSION_INF   : ");
            g_bGotVersionInf = true;
            return true;
        }
        case TYPE_PASSWORD_ACK:
            PacketLogText("PASSWORD_ACK   : ");
            g_bGotPasswordAck = true;
            return true;
        case TYPE_PASSWORD_NACK:
            PacketLogText("PASSWORD_NACK   : ");
            g_bGotPasswordNack = true;
            return true;
        case TYPE_DATABASE_RES:
            if (!bDatabase) {
                return false;
            }
            QueueBlock();
            PacketLogText("DATABASE_RES    : ");
            g_bGotDatabaseRes = true;
            return true;
        default:
            return false;
    }
}

bool ClassifyService(uint8_t byType, bool bDatabase) {
    const uint8_t* b = g_abRxBlock;
    const bool bDownload = g_bySessionService == SVC_DOWNLOAD;
    switch (byType) {
        case TYPE_CHECKSUM_ACK:
            OneByteReply(g_nChecksumId, "CHECKSUM_ACK  : ", g_bGotChecksumAck);
            return true;
        case TYPE_CHECKSUM_NACK:
            OneByteReply(g_nChecksumId, "CHECKSUM_NACK : ", g_bGotChecksumNack);
            return true;
        case TYPE_RESTART_ACK:
            OneByteReply(g_nRestartId, "RESTART_ACK   : ", g_bGotRestartAck);
            return true;
        case TYPE_DATA_PC:
            if (!bDatabase) {
                return false;
            }
            if (bDownload) {
                PacketLogText("DATA from KQ  : ");
                QueueBlock();
                g_bGotData = true;
            } else {
                PacketLogText("INVALID : a data packet was received from KQX not in download service");
            }
            return true;
        case TYPE_DATA_ACK:
        case TYPE_DATA_NACK: {
            const bool bAck = byType == TYPE_DATA_ACK;
            if (bDownload && bDatabase) {
                PacketLogText(bAck ? "INVALID : a ack of data was received from KQX not in upload service"
                                   : "INVALID : a nack of data was received from KQX not in upload service");
            } else if (g_nRxBlockLength >= 9 && b[3] == 4 && std::memcmp(b + 4, g_abLastPacketNumber, 4) == 0) {
                PacketLogText(bAck ? "DATA_ACK      : " : "DATA_NACK     : ");
                (bAck ? g_bGotDataAck : g_bGotDataNack) = true;
            }
            return true;
        }
        case TYPE_FLASH_UP_ACK:
            PacketLogText("FLASH_UP_ACK  : ");
            g_bGotFlashUpAck = true;
            return true;
        default:
            return false;
    }
}

void ClassifyBlock(bool bDatabase) {
    const uint8_t* b = g_abRxBlock;
    const size_t n = g_nRxBlockLength;
    // Every reply is at least STX, class, type and ETX.
    if (n >= 4 && b[0] == STX && b[n - 1] == ETX) {
        if (b[1] == CLASS_NEGO && ClassifyNego(b[2], bDatabase)) {
            return;
        }
        if (b[1] == g_bySessionService && ClassifyService(b[2], bDatabase)) {
            return;
        }
        if (b[1] == CLASS_PACKET_FAIL && b[2] == TYPE_PACKET_FAIL) {
            PacketLogText("PACKET_FAIL   : ");
            g_bGotPacketFail = true;
            return;
        }
    }
    Garbage();
}

}  // namespace

const std::span<const ReplyKindRow> kDbReplyKinds = kDbRows;

std::span<const ReplyKindRow> GetReplyKindTable() { return g_replyKinds; }
void SetReplyKindTable(std::span<const ReplyKindRow> table) { g_replyKinds = table; }

void ISDN_SendFrame(uint16_t wDataHandle) {
    // A refused send shows as the confirmation wait running out.
    const int nSlot = g_nConnId >= 0 && g_nConnId < int(kMaxLogicalConnections) ? g_anConnId[g_nConnId] : -1;
    SendData_h(nSlot, g_abFrame, g_nFrameLength, wDataHandle);
}

void ISDN_ResetReplies() {
    for (bool* pFlag : {&g_bGotNegoStart, &g_bGotPasswordAck, &g_bGotPasswordNack, &g_bGotServiceAck,
                        &g_bGotServiceNack, &g_bGotVersionInf, &g_bGotDatabaseRes, &g_bGotStartAck,
                        &g_bGotChecksumAck, &g_bGotChecksumNack, &g_bGotRestartAck, &g_bGotData, &g_bGotDataAck,
                        &g_bGotDataNack, &g_bGotFlashUpAck, &g_bGotPacketFail}) {
        *pFlag = false;
    }
    g_szIsdnVersionText[0] = 0;
    std::memset(g_abLastPacketNumber, 0, sizeof g_abLastPacketNumber);
    g_nTotalRetries = 0;
    g_nDotCount = 0;
}

void ISDN_PrepareWait(int nKind) {
    const ReplyKindRow& row = RowOf(nKind);
    switch (row.end) {
        case ListenConfirmed: g_bListenConfirmed = false; break;
        case B3Connected: break;  // the connection manager keeps it current
        case DataConfirmed:
        case FirstPoll: g_bDataConfirmed = false; break;
        case AckOrNack: *row.pNackFlag = false; [[fallthrough]];
        case Flag: *row.pAckFlag = false; break;
    }
    g_bGotPacketFail = false;
    g_bLineDisconnected = false;
}

bool ISDN_IsAwaitingReply(int nKind) {
    const ReplyKindRow& row = RowOf(nKind);
    switch (row.end) {
        case ListenConfirmed: return !g_bListenConfirmed;
        case FirstPoll: return false;
        case AckOrNack: return !*row.pAckFlag && !*row.pNackFlag && !g_bLineDisconnected;
        case B3Connected: return !g_bB3Connected && !g_bLineDisconnected;
        case DataConfirmed: return !g_bDataConfirmed && !g_bLineDisconnected;
        case Flag: return !*row.pAckFlag && !g_bLineDisconnected;
    }
    return false;
}

int ISDN_WaitReply(int nKind) {
    const ReplyKindRow& row = RowOf(nKind);
    if (row.nKind < 0) {
        ProtocolPrintf("\nERROR : Unknown kind of wait %d\n", nKind);
        return ERROR_TIMEOUT_RESP;
    }
    const WaitTiming timing = TimingOf(row.timing);
    g_bGotPacketFail = false;
    long long nPeriodStart = WholeSeconds();
    int nPeriod = 0;
    bool bAwaitingShown = false;

    do {
        if (g_bUserAbort.load()) {
            DisconnectAll();
        }
        Handle_CAPI_Msg();
        const long long nElapsed = WholeSeconds() - nPeriodStart;
        if (nElapsed > 1 && !bAwaitingShown) {
            SetStatusText("AWAITING_REPLY");
            bAwaitingShown = true;
        }
        if (nElapsed < timing.nSeconds && !g_bGotPacketFail) {
            continue;
        }
        SetStatusText(g_bGotPacketFail ? "PACKET_FAIL" : "RETRYING");
        if (row.nKind != WAIT_NEGO_START) {
            MonitorPrint("   -- No good ! Try again ..");
            g_nDotCount = 0;
            ++g_nTotalRetries;
            SetRetryCount(g_nTotalRetries);
            bAwaitingShown = false;
        }
        // A setting of 0 periods acts as 1.
        if (++nPeriod >= timing.nPeriods) {
            ProtocolPrintf("\nERROR : Retry count overflow\n");
            return ERROR_TIMEOUT_RESP;
        }
        if (row.bResend) {
            ProtocolPrintf("\n");
            ProtocolPrintf("ERROR : Waiting time has expired\n");
            ProtocolPrintf("ERROR : Resend Packet\n");
            ISDN_SendFrame(uint16_t(nPeriod + 1));
        }
        g_bGotPacketFail = false;
        nPeriodStart = WholeSeconds();
    } while (ISDN_IsAwaitingReply(nKind));

    if (g_bLineDisconnected && row.end != ListenConfirmed) {
        ProtocolPrintf("\nERROR : Abnormal line disconnection\n");
        return ERROR_LINE_DISCONNECTED;
    }
    if (row.end == AckOrNack) {
        const bool bAck = *row.pAckFlag;
        ProtocolPrintf("%s", bAck ? row.szAckText : row.szNackText);
        return bAck ? REPLY_ACK : REPLY_NACK;
    }
    return 0;
}

void ISDN_ClassifyPacket() { ClassifyBlock(true); }

void ISDN_ClassifyUpgradePacket() { ClassifyBlock(false); }
