#include "upgrade/session/UpgradeSteps.h"

#include <optional>
#include <vector>

#include "links/Frames.h"
#include "links/Model.h"
#include "links/Numbering.h"
#include "links/SerialTransport.h"
#include "links/StatusLog.h"
#include "platform/Clock.h"
#include "upgrade/session/UpgradeJobState.h"

namespace {

constexpr Milliseconds kVerifyWait{2000};
constexpr Milliseconds kLongVerifyWait{4000};
constexpr int kVerifyTries = 3;
constexpr int kFlashUpTries = 3;
constexpr int kMinChecksumAnswer = kFrameMinOneByte;
constexpr int kMinRestartAck = kFrameMinOneByte;
constexpr int kMinFlashUpAck = kFrameSizeNoData;

void PrintIf(const char* szLine) {
    if (szLine != nullptr) {
        MonitorPrint(szLine);
    }
}

// One packet read, and with bSecondRead a second one when the first brought fewer than nMin bytes.
int ReadAnswer(CPacketLink& link, bool bSecondRead, int nMin, uint8_t* pFrame) {
    int nLength = link.ReadPacket(pFrame, kPacketBufferSize);
    if (nLength < nMin && bSecondRead) {
        nLength = link.ReadPacket(pFrame, kPacketBufferSize);
    }
    return nLength;
}

enum class Answer { None, Ack, Nack };

// The system's answer of the upgrade class: byAck, or byNack where it may refuse; at least nMin bytes.
Answer ReadUpgradeAnswer(CPacketLink& link, bool bSecondRead, int nMin, uint8_t byAck, std::optional<uint8_t> byNack) {
    uint8_t abFrame[kPacketBufferSize];
    if (ReadAnswer(link, bSecondRead, nMin, abFrame) < nMin) {
        return Answer::None;
    }
    if (IsPacket(abFrame, SVC_UPGRADE, byAck)) {
        return Answer::Ack;
    }
    return byNack && IsPacket(abFrame, SVC_UPGRADE, *byNack) ? Answer::Nack : Answer::None;
}

// A request of the upgrade and the answer it waits for; nullptr texts log nothing.
struct PacketRequestStep {
    int nTries;        // requests at most, until an answer comes
    bool bWatchLink;   // the link-lost check before each request and each wait
    const char* szRequested;
    const char* szRequestFailed;  // a failed send ends the step
    uint8_t byAck;
    std::optional<uint8_t> byNack = std::nullopt;  // a verdict: the system may refuse
    int nMinAnswer;
    const char* szAck;
    const char* szNack = nullptr;
    const char* szGaveUp = nullptr;  // after the last request went unanswered
};

// True on the system's ACK.
bool RunPacketRequestStep(CPacketLink& link, const std::vector<uint8_t>& request, const PacketRequestStep& step,
                          bool bSecondRead) {
    for (int nTry = 1; nTry <= step.nTries; ++nTry) {
        if (step.bWatchLink && CheckLinkLost(link)) {
            return false;
        }
        if (!link.SendFrame(request)) {
            PrintIf(step.szRequestFailed);
            return false;
        }
        PrintIf(step.szRequested);
        if (step.bWatchLink && CheckLinkLost(link)) {
            return false;
        }
        const Answer eAnswer = ReadUpgradeAnswer(link, bSecondRead, step.nMinAnswer, step.byAck, step.byNack);
        if (eAnswer != Answer::None) {
            PrintIf(eAnswer == Answer::Ack ? step.szAck : step.szNack);
            return eAnswer == Answer::Ack;
        }
    }
    PrintIf(step.szGaveUp);
    return false;
}

}  // namespace

// The serial link logs no failed request and no give-up.
const UpgradeStepTraits kSerialUpgradeSteps{
    .bLongVerifyWaitForTkx70 = true,
    .szVerifyRequested = ".Request to verify ROM",
    .szVerifyAck = " : Verification success",
    .szVerifyNack = " : Verification fail",
    .nRestartTries = 1,
    .szRestartAck = "Restart...success",
    .szFlashRequested = ".Request to flash up",
    .szFlashAck = " : System started to flash up",
    .bSecondRead = true,
};

const UpgradeStepTraits kTcpUpgradeSteps{
    .bLongVerifyWaitForTkx70 = false,
    .szVerifyRequested = ".Requesting verification of ROM",
    .szVerifyRequestFailed = ".Verification-Request Fail",
    .szVerifyAck = " : Verify...success",
    .szVerifyNack = " : Fail to verify",
    .nRestartTries = 3,
    .szRestartRequested = ".Requesting to upgrade again",
    .szRestartRequestFailed = ".Restart-Request Fail",
    .szRestartAck = " : Restart...success",
    .szRestartGaveUp = " : Fail to restart",
    .szFlashRequested = ".Requesting to flash up",
    .szFlashRequestFailed = ".Flashup-Request Fail",
    .szFlashAck = " : Flash up...success",
    .szFlashGaveUp = " : Fail to flash up",
    .bSecondRead = false,
};

// The upgrade confirms no database blocks: its rows have no block address line.
const CPacketLinkTraits kSerialUpgradeLinkTraits{
    .szNegoStartMissing = ": Fail to receive NEGO_START",
    .szServiceRequested = "..Upgrade Service is being requested",
    .szServiceConfirmed = " : Upgrade Service was confirmed",
    .szBlockAddressFormat = "",
    .frameRule = kUpgradeFrameRule,
    .bReceivedDumpIsStatusLine = true,
    .nEnterTries = 1,
    .szEnterFailed = "..sending password fail",
};

const CPacketLinkTraits kTcpUpgradeLinkTraits{
    .szNegoStartMissing = ": Fail to receive NEGO_START.",
    .szServiceRequested = "..Upgrade Service is being requested",
    .szServiceConfirmed = " : Upgrade Service was confirmed",
    .szLinkLost = "Socket was closed",
    .szBlockAddressFormat = "",
    .frameRule = kUpgradeFrameRule,
    .bReceivedDumpIsStatusLine = true,
    .bModuleWarning = true,
};

// USB: the serial row's texts, but a missing NEGO_START ends the negotiation.
const CPacketLinkTraits kUsbUpgradeLinkTraits{
    .szNegoStartMissing = ": Fail to receive NEGO_START",
    .szServiceRequested = "..Upgrade Service is being requested",
    .szServiceConfirmed = " : Upgrade Service was confirmed",
    .szBlockAddressFormat = "",
    .frameRule = kUpgradeFrameRule,
    .bReceivedDumpIsStatusLine = true,
    .nEnterTries = 1,
    .szEnterFailed = "..sending password fail",
    .bNegoStartRequired = true,
};

bool WaitChecksumAnswer(CPacketLink& link, bool bSecondRead, bool& bAck) {
    const Answer eAnswer =
        ReadUpgradeAnswer(link, bSecondRead, kMinChecksumAnswer, TYPE_CHECKSUM_ACK, TYPE_CHECKSUM_NACK);
    bAck = eAnswer == Answer::Ack;
    return eAnswer != Answer::None;
}

bool VerifyImageChecksum(CPacketLink& link, const UpgradeStepTraits& steps) {
    const bool bLongWait = steps.bLongVerifyWaitForTkx70 && ProfileModel() == Model::TKX70;
    ClockSleep(bLongWait ? kLongVerifyWait : kVerifyWait);
    const PacketRequestStep verify{.nTries = kVerifyTries,
                                   .bWatchLink = true,
                                   .szRequested = steps.szVerifyRequested,
                                   .szRequestFailed = steps.szVerifyRequestFailed,
                                   .byAck = TYPE_CHECKSUM_ACK,
                                   .byNack = TYPE_CHECKSUM_NACK,
                                   .nMinAnswer = kMinChecksumAnswer,
                                   .szAck = steps.szVerifyAck,
                                   .szNack = steps.szVerifyNack};
    return RunPacketRequestStep(link, BuildChecksumInf(SVC_UPGRADE, CHECKSUM_ID_IMAGE, g_wChecksum.load()), verify,
                                steps.bSecondRead);
}

bool RequestRestart(CPacketLink& link, const UpgradeStepTraits& steps) {
    const PacketRequestStep restart{.nTries = steps.nRestartTries,
                                    .bWatchLink = true,
                                    .szRequested = steps.szRestartRequested,
                                    .szRequestFailed = steps.szRestartRequestFailed,
                                    .byAck = TYPE_RESTART_ACK,
                                    .nMinAnswer = kMinRestartAck,
                                    .szAck = steps.szRestartAck,
                                    .szGaveUp = steps.szRestartGaveUp};
    return RunPacketRequestStep(link, BuildRestartReq(SVC_UPGRADE, RESTART_DATA_UPGRADE), restart, steps.bSecondRead);
}

bool RequestFlashUp(CPacketLink& link, const UpgradeStepTraits& steps) {
    // The flash-up's requests go without the link-lost check.
    const PacketRequestStep flashUp{.nTries = kFlashUpTries,
                                    .bWatchLink = false,
                                    .szRequested = steps.szFlashRequested,
                                    .szRequestFailed = steps.szFlashRequestFailed,
                                    .byAck = TYPE_FLASH_UP_ACK,
                                    .nMinAnswer = kMinFlashUpAck,
                                    .szAck = steps.szFlashAck,
                                    .szGaveUp = steps.szFlashGaveUp};
    return RunPacketRequestStep(link, BuildFlashUpReq(), flashUp, steps.bSecondRead);
}
