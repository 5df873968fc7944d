// How the ZMODEM sender paces itself: the pause after each data sub-packet (D, nPacketDelay), how
// often a sub-packet asks for an answer (Q, nCountOfSendingZCRCQ: every Q-th ends with ZCRCQ), and
// the sub-packet length, chosen from model, link and baud rate; on the modem link (and on LAN for
// two models) D and Q adapt to the receiver's answers within bounds.
//
// The two tools differ in their tables, in the result of a give-up, in how much of the file goes and
// in a few texts; each has a ZmodemSenderTraits value, and the sender takes the running tool's.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "links/Model.h"
#include "transfer/FastPathProgress.h"
#include "transfer/ZmodemSession.h"

struct PacingCell {
    int nPacketDelay;          // D, ms
    int nCountOfSendingZCRCQ;  // Q
    bool bByBaud;              // take D, Q and the length from the baud table instead
    bool bTrace;               // write the chosen D and Q to the trace file
};

struct BaudPacingRow {
    int nPacketDelay;
    int nCountOfSendingZCRCQ;
    int nSubPacketLength;
};

// Columns of the link tables.
enum : int { kPaceSerial = 0, kPaceLan = 1, kPaceModem = 2, kPaceUsb = 3, kPaceOtherLink = 4, kPaceLinks = 5 };
// Rows: the two "fast" models (TKX-900, TKX-900 Exp), then every other model.
enum : int { kPaceFirstModel = 0, kPaceSecondModel = 1, kPaceOtherModel = 2, kPaceModels = 3 };
inline constexpr int kBaudPacingRows = 8;  // indexes 0 to 6, then "any other index"
using BaudPacingRows = std::array<BaudPacingRow, kBaudPacingRows>;

// The data loop's texts, which the two tools word differently. A trace of nullptr is not written;
// a "%d" in a ZACK trace is the milliseconds from the sub-packet to its answer.
struct SenderDataTexts {
    // The wait after a ZCRCQ sub-packet.
    const char* szZcrcqRetryAt;         // a ZRPOS: "%ld" the position
    const char* szZcrcqTimeout;         // "%d" the time-outs of this wait
    const char* szZcrcqTimeoutRetryAt;  // the resend after a time-out: "%ld" the position
    const char* szZcrcqRetryTrace = nullptr;  // traced before that resend: "%d" nRetry
    const char* szZcrcqAbort;
    const char* szZcrcqAckTrace;
    // The back-channel check.
    const char* szCheckAck;
    const char* szCheckAckTrace = nullptr;
    const char* szCheckRetryAt;
    const char* szCheckAbort;
    const char* szCheckBadFrame;  // "%d" the frame type
    // Traced before the first data sub-packet.
    const char* szFirstPacketTrace = nullptr;
};

// A row names the fields it sets; a switch it leaves out is off, and its session output is the
// defaults of SessionOutput.
struct ZmodemSenderTraits {
    PacingCell aCells[kPaceModels][kPaceLinks];
    BaudPacingRows aBaudRows;
    int anModemCeiling[2];  // upper bound of Q on the modem link: fast models, others
    int nGiveUpResult;      // ZABORT, retries or time-outs used up after the ZRINIT
    // The whole file from its first byte, ending at the first short read (ZCRCE, then ZEOF);
    // otherwise the job's block (m_dwDBSize bytes from g_dwDBFileOffset).
    bool bWholeFile = false;
    const char* szProtocolPrefix;  // "DB Uploading through " + "LAN", ...
    int nLanByteReadPolls;         // 5 ms polls of a timed byte read on LAN (700 on other links)
    // In the ZACK and ZRPOS waits of the handshake every miss, a time-out too, is shown as a bad
    // frame once the link is known to stand; otherwise only a header that came is shown, and only a
    // time-out asks after the link.
    bool bEveryMissShown = false;
    // "TxBuffer is cleared." goes to the trace file before a ZSINIT is sent again.
    bool bTraceTxBufferCleared = false;
    // The worker ends with the status line "WaitCount in readline() is %d" (g_nWaitCount).
    bool bLogWaitCount = false;
    // An image that cannot be opened, or is empty, ends the worker before anything is shown.
    bool bImageCheckFirst = false;
    SenderDataTexts texts;
    SessionOutput output{};
    // How the TCP fast path's upload reports (the USB fast path's table names the same rows).
    FastSendReport fastSendReport;
};

// The database tool's sender and the upgrade tool's.
extern const ZmodemSenderTraits kDbToolSenderTraits;
extern const ZmodemSenderTraits kUpgradeSenderTraits;

// The running tool's sender traits: unless the program set others, those of the tool its
// ToolTraits name (the upgrade tool's for kUpgradeToolTraits, else the database tool's).
const ZmodemSenderTraits& GetSenderTraits();
void SetSenderTraits(const ZmodemSenderTraits& traits);

// The three numbers of one transfer and the bounds they adapt within.
struct SenderPacing {
    int nPacketDelay = 0;
    int nCountOfSendingZCRCQ = 1;
    int nSubPacketLength = 0;
    int nModemCeiling = 0;
    bool bAdapts = false;  // the modem link, or LAN for the fast models
    bool bLan = false;     // which bounds apply when it adapts
    bool bTraceChoice = false;
};

// The choice at the start of a transfer. model is the profile's; nProfileBaudIndex the profile's
// "COMConfiguration"/"BaudRate"; nBaudRate the rate at g_nBaudIndex.
SenderPacing ChooseSenderPacing(const ZmodemSenderTraits& traits, std::optional<Model> model, uint16_t wLinkCode,
                                int nProfileBaudIndex, int nBaudRate);

// A ZRPOS, or the first time-out of a wait after ZCRCQ; and a ZACK. Each returns true when the
// pacing adapted (the caller traces the new numbers and restarts its sub-packet count).
bool SlowDown(SenderPacing& pacing);
bool SpeedUp(SenderPacing& pacing);
