// What an ISDN session waits for and how it recognises the system's replies. Every reply of the
// system arrives as one DATA_B3 block; ISDN_ClassifyPacket sorts each block into a reply flag (and
// puts DATABASE_RES and DATA blocks into g_ReceiveQueue), and ISDN_WaitReply polls CAPI until the
// flag of the awaited kind is set, resending the request when a wait period runs out.
//
// The kinds of wait are a table (ReplyKindRow): which flags end a wait, which pair of settings
// gives its period and number of periods, and whether a period's end resends the request. The
// steps name a kind by its ReplyKind; a tool has its own table of the kinds it uses, numbered its
// own way, and installs it with SetReplyKindTable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Reply flags, set only by ISDN_ClassifyPacket, cleared by the wait that awaits them.
extern bool g_bGotNegoStart;
extern bool g_bGotPasswordAck;
extern bool g_bGotPasswordNack;
extern bool g_bGotServiceAck;
extern bool g_bGotServiceNack;
extern bool g_bGotVersionInf;
extern bool g_bGotDatabaseRes;
extern bool g_bGotStartAck;
extern bool g_bGotChecksumAck;
extern bool g_bGotChecksumNack;
extern bool g_bGotRestartAck;
extern bool g_bGotData;
extern bool g_bGotDataAck;
extern bool g_bGotDataNack;
extern bool g_bGotFlashUpAck;
extern bool g_bGotPacketFail;

// Reply data.
inline constexpr size_t kIsdnVersionTextSize = 256;
extern char g_szIsdnVersionText[kIsdnVersionTextSize];  // the last VERSION_INF's text
extern uint8_t g_nChecksumId;                           // the id of the last CHECKSUM_INF
extern uint8_t g_nRestartId;                            // the data of the last RESTART_REQ
extern uint8_t g_abLastPacketNumber[4];                 // the last DATA_PC built, big-endian

// The frame buffer: every request is built here and sent from here; a resend sends it again.
inline constexpr size_t kIsdnFrameSize = 1036;
extern uint8_t g_abFrame[kIsdnFrameSize];
extern uint16_t g_nFrameLength;
// Sends the frame buffer on the session's call with the data handle.
void ISDN_SendFrame(uint16_t wDataHandle);

// The session's service code: the class of its data packets and what SERVICE_ACK, SERVICE_NACK and
// START_ACK must carry. DATA packets are taken only in a download (SVC_DOWNLOAD).
extern uint8_t g_bySessionService;

// Wait periods that ended without their reply, over the session (shown as the retry count).
extern int g_nTotalRetries;
// Packets since the data state began or since the last period that ended without its reply.
extern int g_nDotCount;

// The database tool's kinds of wait.
enum ReplyKind : int {
    WAIT_LISTEN_CONF = 0,
    WAIT_B3_CONNECTED = 1,
    WAIT_NEGO_START = 2,
    WAIT_SERVICE_REQ_CONF = 3,
    WAIT_VERSION_REQ_CONF = 4,
    WAIT_DATABASE_INF_CONF = 5,
    WAIT_START_REQ_CONF = 6,
    WAIT_CHECKSUM_INF_CONF = 7,
    WAIT_RESTART_REQ_CONF = 8,
    WAIT_DATA_PC_CONF = 9,
    WAIT_SERVICE_ACK = 10,
    WAIT_VERSION_INF = 11,
    WAIT_DATABASE_RES = 12,
    WAIT_START_ACK = 13,
    WAIT_CHECKSUM_ACK = 14,
    WAIT_RESTART_ACK = 15,
    WAIT_DATA_ACK = 16,
    WAIT_PASSWORD_REQ_CONF = 18,
    WAIT_PASSWORD_ACK = 19,
    WAIT_FLASH_UP_REQ_CONF = 20,
    WAIT_FLASH_UP_ACK = 21,
    WAIT_DATA_PC = 22,
    WAIT_DATA_ACK_CONF = 23,
    WAIT_SERVICE_END_INF_CONF = 24,
};

// Results of ISDN_WaitReply.
enum : int {
    REPLY_ACK = 2,
    REPLY_NACK = 3,
    ERROR_TIMEOUT_RESP = 21,
    ERROR_LINE_DISCONNECTED = 26,
};

// How a wait ends.
enum class ReplyEnd {
    ListenConfirmed,  // g_bListenConfirmed; a line loss does not end it
    B3Connected,      // g_bB3Connected
    DataConfirmed,    // g_bDataConfirmed (a DATA_B3_CONF)
    FirstPoll,        // after one poll: the confirmation is not awaited
    Flag,             // pAckFlag
    AckOrNack,        // pAckFlag or pNackFlag
};

// Which settings of g_IsdnSettings give a wait's period (seconds) and number of periods.
enum class ReplyTiming {
    LineConnection,
    Negotiation,
    Checksum,
    DataTransfer,
    Others,
    OneSecondOnce,       // 1 s, one period
    NegotiationLessOne,  // the negotiation period, one period fewer
};

struct ReplyKindRow {
    int nKind;    // the ReplyKind the steps name
    int nNumber;  // the running tool's number of the kind
    ReplyEnd end;
    bool* pAckFlag;
    bool* pNackFlag;
    ReplyTiming timing;
    bool bResend;            // a period's end sends the request again
    const char* szAckText;   // protocol line of an ACK/NACK kind's outcome
    const char* szNackText;
};

extern const std::span<const ReplyKindRow> kDbReplyKinds;
// The running tool's kinds (the database tool's until another table is installed).
std::span<const ReplyKindRow> GetReplyKindTable();
void SetReplyKindTable(std::span<const ReplyKindRow> table);

// Clears every reply flag and the retry count, at a session's start.
void ISDN_ResetReplies();
// Clears the flags that end the kind (and the PACKET_FAIL and line-down flags). A step calls it
// for each kind it will await before it sends its request, so that a reply arriving before the
// send's confirmation still counts.
void ISDN_PrepareWait(int nKind);
// True while the wait of the kind goes on.
bool ISDN_IsAwaitingReply(int nKind);
// Polls CAPI until the kind's reply came, its periods are used up or the line went: 0, REPLY_ACK,
// REPLY_NACK, ERROR_TIMEOUT_RESP or ERROR_LINE_DISCONNECTED. Reads the settings afresh at every
// wait. While g_bUserAbort is set, every poll clears the call.
int ISDN_WaitReply(int nKind);

// Sorts the block in g_abRxBlock (g_nRxBlockLength bytes) into a reply flag and writes its label
// to the packet log.
void ISDN_ClassifyPacket();
// The upgrade tool's sorting: only its replies count. DATABASE_RES and DATA_PC blocks are garbage,
// nothing goes into the receive queue, and a DATA_ACK or DATA_NACK counts in any service.
void ISDN_ClassifyUpgradePacket();
