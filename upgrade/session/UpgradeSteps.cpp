#include "upgrade/session/UpgradeSteps.h"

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

bool WaitUpgradePacket(CPacketLink& link, bool bSecondRead, int nMin, uint8_t byType) {
    uint8_t abFrame[kPacketBufferSize];
    return ReadAnswer(link, bSecondRead, nMin, abFrame) >= nMin && IsPacket(abFrame, SVC_UPGRADE, byType);
}

}  // namespace

const UpgradeStepTraits kSerialUpgradeSteps{
    true,
    ".Request to verify ROM",
    nullptr,
    " : Verification success",
    " : Verification fail",
    1,
    nullptr,
    nullptr,
    "Restart...success",
    nullptr,
    ".Request to flash up",
    nullptr,
    " : System started to flash up",
    nullptr,
    true,
};

const UpgradeStepTraits kTcpUpgradeSteps{
    false,
    ".Requesting verification of ROM",
    ".Verification-Request Fail",
    " : Verify...success",
    " : Fail to verify",
    3,
    ".Requesting to upgrade again",
    ".Restart-Request Fail",
    " : Restart...success",
    " : Fail to restart",
    ".Requesting to flash up",
    ".Flashup-Request Fail",
    " : Flash up...success",
    " : Fail to flash up",
    false,
};

const CPacketLinkTraits kSerialUpgradeLinkTraits{
    ": Fail to receive NEGO_START",
    "..Upgrade Service is being requested",
    " : Upgrade Service was confirmed",
    nullptr,
    "",
    false,
    false,
    nullptr,
    kUpgradeFrameRule,
    true,
    false,
    false,
    1,
    "..sending password fail",
    false,
};

const CPacketLinkTraits kTcpUpgradeLinkTraits{
    ": Fail to receive NEGO_START.",
    "..Upgrade Service is being requested",
    " : Upgrade Service was confirmed",
    "Socket was closed",
    "",
    false,
    false,
    nullptr,
    kUpgradeFrameRule,
    true,
    false,
    true,
    0,
    nullptr,
    false,
};

// USB: the serial row's texts, but a missing NEGO_START ends the negotiation.
const CPacketLinkTraits kUsbUpgradeLinkTraits{
    ": Fail to receive NEGO_START",
    "..Upgrade Service is being requested",
    " : Upgrade Service was confirmed",
    nullptr,
    "",
    false,
    false,
    nullptr,
    kUpgradeFrameRule,
    true,
    false,
    false,
    1,
    "..sending password fail",
    true,
};

bool WaitChecksumAnswer(CPacketLink& link, bool bSecondRead, bool& bAck) {
    uint8_t abFrame[kPacketBufferSize];
    const int nLength = ReadAnswer(link, bSecondRead, kMinChecksumAnswer, abFrame);
    return IsAnswer(abFrame, nLength, SVC_UPGRADE, TYPE_CHECKSUM_ACK, TYPE_CHECKSUM_NACK, kMinChecksumAnswer, bAck);
}

bool VerifyImageChecksum(CPacketLink& link, const UpgradeStepTraits& steps) {
    const bool bLongWait = steps.bLongVerifyWaitForTkx70 && ProfileModel() == Model::TKX70;
    ClockSleep(bLongWait ? kLongVerifyWait : kVerifyWait);
    for (int nTry = 1; nTry <= kVerifyTries; ++nTry) {
        if (CheckLinkLost(link)) {
            return false;
        }
        if (!link.SendFrame(BuildChecksumInf(SVC_UPGRADE, CHECKSUM_ID_IMAGE, g_wChecksum.load()))) {
            PrintIf(steps.szVerifyRequestFailed);
            return false;
        }
        MonitorPrint(steps.szVerifyRequested);
        if (CheckLinkLost(link)) {
            return false;
        }
        bool bAck = false;
        if (WaitChecksumAnswer(link, steps.bSecondRead, bAck)) {
            MonitorPrint(bAck ? steps.szVerifyAck : steps.szVerifyNack);
            return bAck;
        }
    }
    return false;
}

bool RequestRestart(CPacketLink& link, const UpgradeStepTraits& steps) {
    for (int nTry = 1; nTry <= steps.nRestartTries; ++nTry) {
        if (CheckLinkLost(link)) {
            return false;
        }
        if (!link.SendFrame(BuildRestartReq(SVC_UPGRADE, RESTART_DATA_UPGRADE))) {
            PrintIf(steps.szRestartRequestFailed);
            return false;
        }
        PrintIf(steps.szRestartRequested);
        if (CheckLinkLost(link)) {
            return false;
        }
        if (WaitUpgradePacket(link, steps.bSecondRead, kMinRestartAck, TYPE_RESTART_ACK)) {
            MonitorPrint(steps.szRestartAck);
            return true;
        }
    }
    PrintIf(steps.szRestartGaveUp);
    return false;
}

bool RequestFlashUp(CPacketLink& link, const UpgradeStepTraits& steps) {
    for (int nTry = 1; nTry <= kFlashUpTries; ++nTry) {
        if (!link.SendFrame(BuildFlashUpReq())) {
            PrintIf(steps.szFlashRequestFailed);
            return false;
        }
        MonitorPrint(steps.szFlashRequested);
        if (WaitUpgradePacket(link, steps.bSecondRead, kMinFlashUpAck, TYPE_FLASH_UP_ACK)) {
            MonitorPrint(steps.szFlashAck);
            return true;
        }
    }
    PrintIf(steps.szFlashGaveUp);
    return false;
}
