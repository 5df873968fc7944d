// The upgrade over ISDN: the database tool's ISDN session (isdn/IsdnSession.h) with the upgrade
// service 0x11. One call; the image's checksum computed and the image opened, the service
// negotiated with the model check, the whole image sent in DATA_PC packets of class 0x11, its
// checksum verified by the system, the image sent again (from its start, numbered from 0) after a
// refused checksum, and FLASH_UP_REQ. ISDN_RunUpgradeSession (UpgradeSession.h) returns the result
// code; g_bTransferSuccess is set only when the system has acknowledged the flash-up.
#pragma once

#include <cstdint>

// Program states; their names are kUpgradeIsdnTraits' head. State 3 ("BootChecksum") is never
// entered: the ISDN upgrade has no boot-ROM check.
enum : int {
    UPGRADE_STATE_BEGINNING = 0,
    UPGRADE_STATE_CONNECTING = 1,
    UPGRADE_STATE_NEGOTIATING = 2,
    UPGRADE_STATE_FIRST_FILE = 4,
    UPGRADE_STATE_TOTAL_CHECKSUM = 5,
    UPGRADE_STATE_RESTART = 6,
    UPGRADE_STATE_TERMINATE = 7,
    UPGRADE_STATE_EXIT = 8,
    UPGRADE_STATE_DONE = 9,
};

// The image is sent at most this many times: the first time and after each refused checksum.
inline constexpr int kMaxImageSends = 6;

// Entry 1 (id 0x11) the image's sum, high byte first; entry 0 (the boot ROM, id 0x10) stays 00 00.
extern uint8_t g_abChecksumTable[2][2];
extern int g_nRestartCount;  // RESTART_ACKs of the session

// The states from 0: 0, or the failing step's result (which also clears g_bTransferSuccess).
int ISDN_RunUpgradeProgramStates();

// The image's 16-bit sum into entry 1 and its two protocol lines, then the image opened for the
// data state: 0, or 8.
int ISDN_CalcFileChecksum();
// Progress total, packet count and data-state size from the open image: 0, or 8.
int ISDN_SetImageSize();
int ISDN_VerifyChecksum();
// CHECKSUM_INF with the table's entry: 0 (ACK), 18 (NACK) or the failure's code.
int ISDN_ChecksumInf(int nIndex);
int ISDN_Restart();
int ISDN_FlashUpReq();

namespace isdn_upgrade {
// The upgrade's own states 0 and 2.
int ISDN_Initialize();
int ISDN_Negotiate();
}  // namespace isdn_upgrade
