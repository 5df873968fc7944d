#include "transfer/SenderPacing.h"

#include <atomic>

#include "links/Numbering.h"
#include "platform/ToolTraits.h"
#include "transfer/TransferLinkFactory.h"

namespace {

constexpr PacingCell Fixed(int nDelay, int nQ, bool bTrace = false) { return {nDelay, nQ, false, bTrace}; }
constexpr PacingCell ByBaud() { return {0, 0, true, true}; }

// The baud table by the profile's baud index; the two tools differ at 57600 baud only.
constexpr BaudPacingRows BaudRows(BaudPacingRow at57600) {
    return {{
        {0, 1600, 32},   // 1200
        {0, 800, 64},    // 2400
        {0, 400, 128},   // 4800
        {0, 400, 128},   // 9600
        {0, 200, 128},   // 19200
        {40, 100, 256},  // 38400
        at57600,         // 57600
        {0, 400, 128},   // any other index
    }};
}

// nullptr: the running tool's.
std::atomic<const ZmodemSenderTraits*> g_pSenderTraits{nullptr};

int ColumnOf(uint16_t wLinkCode) {
    switch (LinkKindOf(wLinkCode)) {
        case LINK_SERIAL:
            return kPaceSerial;
        case LINK_LAN:
            return kPaceLan;
        case LINK_MODEM:
            return kPaceModem;
        case LINK_USB:
            return kPaceUsb;
        default:
            return kPaceOtherLink;
    }
}

// A value at or below the lower bound becomes it, then one at or above the upper bound becomes it.
int Bound(int nValue, int nLower, int nUpper) {
    if (nValue <= nLower) {
        nValue = nLower;
    }
    if (nValue >= nUpper) {
        nValue = nUpper;
    }
    return nValue;
}

}  // namespace

const ZmodemSenderTraits kDbToolSenderTraits = {
    .aCells =
        {
            // serial, LAN, modem, USB, any other link
            {Fixed(0, 25), Fixed(1, 100), Fixed(10, 4), Fixed(0, 100), Fixed(0, 100)},
            {ByBaud(), Fixed(60, 100000), Fixed(10, 50), Fixed(0, 100), Fixed(0, 100)},
            {ByBaud(), Fixed(60, 100000), Fixed(10, 50), Fixed(40, 100, true), Fixed(0, 100)},
        },
    .aBaudRows = BaudRows({40, 100, 256}),
    .anModemCeiling = {4, 50},
    .nGiveUpResult = -13,
    .szProtocolPrefix = "DB Uploading through ",
    .nLanByteReadPolls = 4,
    .texts =
        {
            .szZcrcqRetryAt = "  Retry at = %ld...",
            .szZcrcqTimeout = " Timeout occurred...%d",
            .szZcrcqTimeoutRetryAt = "  > Timeout Retry at = %ld...",
            .szZcrcqAbort = "  ZABORT received...",
            .szZcrcqAckTrace = " ZACK Received :",
            .szCheckAck = "  ZACK received...",
            .szCheckRetryAt = "  Retry at = %ld...",
            .szCheckAbort = "  ZABORT received...",
            .szCheckBadFrame = "  Bad ZRPOS : Got Frame #%d...",
        },
    .fastSendReport = kDbFastSendReport,
};

const ZmodemSenderTraits kUpgradeSenderTraits = {
    .aCells =
        {
            // serial, LAN, modem, USB, any other link
            {Fixed(1, 25), Fixed(1, 100), Fixed(10, 4), Fixed(1, 100), Fixed(1, 100)},
            {Fixed(1, 25), Fixed(40, 10000, true), Fixed(10, 4), Fixed(1, 100), Fixed(1, 100)},
            {ByBaud(), Fixed(60, 100000, true), Fixed(10, 70), Fixed(40, 100, true), Fixed(1, 100)},
        },
    .aBaudRows = BaudRows({30, 200, 256}),
    .anModemCeiling = {4, 70},
    .nGiveUpResult = -4,
    .bWholeFile = true,
    .szProtocolPrefix = "Sending through ",
    .nLanByteReadPolls = 100,
    .bEveryMissShown = true,
    .bTraceTxBufferCleared = true,
    .bLogWaitCount = true,
    .bImageCheckFirst = true,
    .texts =
        {
            .szZcrcqRetryAt = "  (CRCQ) ZRPOS Retry at = %ld...",
            .szZcrcqTimeout = " (CRCQ) Timeout occurred...%d",
            .szZcrcqTimeoutRetryAt = "  > (CRCQ) Timeout Retry at = %ld...",
            .szZcrcqRetryTrace = "  (CRCQ) Zmodem Retry = %d",
            .szZcrcqAbort = "  (CRCQ) ZABORT received...",
            .szZcrcqAckTrace = " (CRCQ) ZACK Received - Time : %d",
            .szCheckAck = "  (Check RX) ZACK received...",
            .szCheckAckTrace = " Time : %d",
            .szCheckRetryAt = "  (Check RX) Retry at = %ld...",
            .szCheckAbort = "  (Check RX) ZABORT received...",
            .szCheckBadFrame = "  (Check RX) Bad ZRPOS : Got Frame #%d...",
            .szFirstPacketTrace = "SendDataSubPacket(1st packet) is called.",
        },
    .output =
        {
            .bEveryPiece = false,
            .bLastPieceBytes = true,
            .bRetryCount = false,
            .bClearedInput = false,
            .bBusyWhileCancelling = true,
        },
    .fastSendReport = kUpgradeFastSendReport,
};

const ZmodemSenderTraits& GetSenderTraits() {
    if (const ZmodemSenderTraits* pSet = g_pSenderTraits.load()) {
        return *pSet;
    }
    return &GetToolTraits() == &kUpgradeToolTraits ? kUpgradeSenderTraits : kDbToolSenderTraits;
}

void SetSenderTraits(const ZmodemSenderTraits& traits) { g_pSenderTraits.store(&traits); }

SenderPacing ChooseSenderPacing(const ZmodemSenderTraits& traits, std::optional<Model> model, uint16_t wLinkCode,
                                int nProfileBaudIndex, int nBaudRate) {
    const bool bFirst = model == Model::TKX900;
    const bool bFastModel = bFirst || model == Model::TKX900Exp;
    const int nRow = bFirst ? kPaceFirstModel : bFastModel ? kPaceSecondModel : kPaceOtherModel;
    const int nColumn = ColumnOf(wLinkCode);
    const BaudPacingRow& baudRow =
        traits.aBaudRows[nProfileBaudIndex >= 0 && nProfileBaudIndex < kBaudPacingRows - 1 ? nProfileBaudIndex
                                                                                         : kBaudPacingRows - 1];
    const PacingCell& cell = traits.aCells[nRow][nColumn];

    SenderPacing pacing;
    pacing.nPacketDelay = cell.bByBaud ? baudRow.nPacketDelay : cell.nPacketDelay;
    pacing.nCountOfSendingZCRCQ = cell.bByBaud ? baudRow.nCountOfSendingZCRCQ : cell.nCountOfSendingZCRCQ;
    pacing.bTraceChoice = cell.bTrace;

    const int nRateLength = nBaudRate > 9600 ? 1024 : 256;
    switch (nColumn) {
        case kPaceLan:
            pacing.nSubPacketLength = bFastModel ? 128 : 1024;
            break;
        case kPaceModem:
            pacing.nSubPacketLength = 512;
            break;
        case kPaceUsb:
            pacing.nSubPacketLength = bFastModel ? nRateLength : 256;
            break;
        default:  // serial, and any other link as serial
            pacing.nSubPacketLength = bFastModel ? nRateLength : baudRow.nSubPacketLength;
            break;
    }
    pacing.nModemCeiling = traits.anModemCeiling[bFastModel ? 0 : 1];
    pacing.bLan = nColumn == kPaceLan;
    pacing.bAdapts = nColumn == kPaceModem || (pacing.bLan && bFastModel);
    return pacing;
}

bool SlowDown(SenderPacing& pacing) {
    if (!pacing.bAdapts) {
        return false;
    }
    if (pacing.bLan) {
        pacing.nPacketDelay = Bound(pacing.nPacketDelay + 3, 1, 25);
        pacing.nCountOfSendingZCRCQ = Bound(pacing.nCountOfSendingZCRCQ - 5, 5, 150);
    } else {
        pacing.nPacketDelay = Bound(pacing.nPacketDelay + 5, 5, 100);
        pacing.nCountOfSendingZCRCQ = Bound(pacing.nCountOfSendingZCRCQ / 2, 2, pacing.nModemCeiling);
    }
    return true;
}

bool SpeedUp(SenderPacing& pacing) {
    if (!pacing.bAdapts) {
        return false;
    }
    if (pacing.bLan) {
        pacing.nPacketDelay = Bound(pacing.nPacketDelay - 5, 1, 25);
        pacing.nCountOfSendingZCRCQ = Bound(pacing.nCountOfSendingZCRCQ + 10, 5, 150);
    } else {
        pacing.nPacketDelay = Bound(pacing.nPacketDelay - 5, 5, 100);
        pacing.nCountOfSendingZCRCQ = Bound(pacing.nCountOfSendingZCRCQ + 1, 2, pacing.nModemCeiling);
    }
    return true;
}
