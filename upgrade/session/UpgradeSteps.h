// The upgrade's own packet steps, the same on every framed link: the image CHECKSUM_INF and its
// verification, RESTART_REQ (the image goes again), FLASH_UP_REQ, and the answer waits. What the
// links say and do differently is a UpgradeStepTraits row.
#pragma once

#include <functional>

#include "links/PacketLink.h"

struct UpgradeStepTraits {
    // Verify: TKX-70 waits 4000 ms before its first CHECKSUM_INF (else 2000 ms).
    bool bLongVerifyWaitForTkx70;
    const char* szVerifyRequested;
    const char* szVerifyRequestFailed = nullptr;  // nullptr: nothing logged
    const char* szVerifyAck;
    const char* szVerifyNack;
    // Restart: how many exchanges, and their lines.
    int nRestartTries;
    const char* szRestartRequested = nullptr;      // nullptr: nothing logged
    const char* szRestartRequestFailed = nullptr;  // nullptr: nothing logged
    const char* szRestartAck;
    const char* szRestartGaveUp = nullptr;  // nullptr: nothing logged
    // Flash-up (three exchanges on every link).
    const char* szFlashRequested;
    const char* szFlashRequestFailed = nullptr;  // nullptr: nothing logged
    const char* szFlashAck;
    const char* szFlashGaveUp = nullptr;  // nullptr: nothing logged
    // An answer wait reads a second time when the first read brought too few bytes.
    bool bSecondRead;
};

extern const UpgradeStepTraits kSerialUpgradeSteps;
extern const UpgradeStepTraits kTcpUpgradeSteps;

// The packet links' rows of the upgrade tool (links/PacketLink.h).
extern const CPacketLinkTraits kSerialUpgradeLinkTraits;
extern const CPacketLinkTraits kTcpUpgradeLinkTraits;
extern const CPacketLinkTraits kUsbUpgradeLinkTraits;

// CHECKSUM_ACK (bAck true) or CHECKSUM_NACK of the upgrade class, of at least 6 bytes; false when
// neither came (with bSecondRead, after a second read when the first brought too few bytes).
bool WaitChecksumAnswer(CPacketLink& link, bool bSecondRead, bool& bAck);

// The system's verdict on the image: up to three CHECKSUM_INF with g_wChecksum. True on ACK.
bool VerifyImageChecksum(CPacketLink& link, const UpgradeStepTraits& steps);
// RESTART_REQ until RESTART_ACK; true when the system will take the image again.
bool RequestRestart(CPacketLink& link, const UpgradeStepTraits& steps);
// FLASH_UP_REQ until FLASH_UP_ACK (three tries); true when the system started to flash up.
bool RequestFlashUp(CPacketLink& link, const UpgradeStepTraits& steps);

// The states from the negotiation to the flash-up, shared by the sessions of every link: negotiate,
// send the image (fnSendData), verify, restart at most seven times, flash up. The link-lost check
// runs before each state and ends the run. g_bTransferSuccess is set only once the system has
// acknowledged the flash-up; every other ending leaves it clear.
void RunUpgradeBody(CPacketLink& link, const UpgradeStepTraits& steps, const std::function<bool()>& fnSendData);

inline constexpr int kMaxRestarts = 7;
