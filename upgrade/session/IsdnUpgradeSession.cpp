#include "upgrade/session/IsdnUpgradeSession.h"

#include <cstdio>
#include <string>

#include "isdn/IsdnReplies.h"
#include "isdn/IsdnRequests.h"
#include "isdn/IsdnResults.h"
#include "isdn/IsdnSession.h"
#include "isdn/IsdnSettings.h"
#include "isdn/IsdnTransfer.h"
#include "isdn/ProtocolOutput.h"
#include "links/Frames.h"
#include "links/JobState.h"
#include "links/Numbering.h"
#include "links/PacketTable.h"
#include "links/StatusLog.h"
#include "upgrade/session/ImageChecksum.h"
#include "upgrade/session/IsdnUpgradeReplies.h"
#include "upgrade/session/UpgradeNegotiation.h"
#include "upgrade/session/UpgradeSession.h"

uint8_t g_abChecksumTable[2][2] = {};
int g_nRestartCount = 0;

namespace {

constexpr uint32_t kPacketData = 1024;

// The image is the data state's file: the shared data state reads g_pIsdnDbFile.
void CloseImage() {
    if (g_pIsdnDbFile != nullptr) {
        std::fclose(g_pIsdnDbFile);
        g_pIsdnDbFile = nullptr;
    }
}

// The upgrade tool keeps the system's version before its model check.
int CheckUpgradeVersion() {
    g_strVersion.Set(g_szIsdnVersionText);
    return UpgradeModelFits(g_szIsdnVersionText) ? 0 : ERROR_CHECK_FAILED;
}

int TransferImage() {
    const int nResult = ISDN_SendData();
    g_bTransferSuccess.store(nResult == 0);
    if (nResult != 0) {
        return nResult;
    }
    g_nProgramStatus = UPGRADE_STATE_TOTAL_CHECKSUM;
    return 0;
}

int RunUpgradeState() {
    switch (g_nProgramStatus) {
        case UPGRADE_STATE_BEGINNING: return isdn_upgrade::ISDN_Initialize();
        case UPGRADE_STATE_CONNECTING: return ISDN_Connect();
        case UPGRADE_STATE_NEGOTIATING: return isdn_upgrade::ISDN_Negotiate();
        case UPGRADE_STATE_FIRST_FILE: return TransferImage();
        case UPGRADE_STATE_TOTAL_CHECKSUM: return ISDN_VerifyChecksum();
        case UPGRADE_STATE_RESTART: return ISDN_Restart();
        case UPGRADE_STATE_TERMINATE: return ISDN_FlashUpReq();
        case UPGRADE_STATE_EXIT:
            ISDN_ReportSucceeded();
            g_nProgramStatus = UPGRADE_STATE_DONE;
            return 0;
        default:
            // The boot-ROM state is never entered.
            g_nProgramStatus = UPGRADE_STATE_DONE + 1;
            return 0;
    }
}

}  // namespace

int isdn_upgrade::ISDN_Initialize() {
    CloseImage();
    g_nRestartCount = 0;
    if (const int nResult = ISDN_StartInitialization(); nResult != 0) {
        return nResult;
    }
    if (const int nResult = ISDN_CalcFileChecksum(); nResult != 0) {
        return nResult;
    }
    if (const int nResult = ISDN_SetImageSize(); nResult != 0) {
        return nResult;
    }
    return ISDN_FinishInitialization();
}

int ISDN_CalcFileChecksum() {
    // The sum goes to the protocol file alone.
    const ImageSum sum = SumImageBytes(g_strIsdnFileName);
    if (!sum.bOpened || !sum.bRead) {
        return ERROR_FILE_OPEN;
    }
    const uint16_t wSum = sum.wSum;
    g_abChecksumTable[0][0] = g_abChecksumTable[0][1] = 0;
    g_abChecksumTable[1][0] = uint8_t(wSum >> 8);
    g_abChecksumTable[1][1] = uint8_t(wSum);
    for (int nIndex = 0; nIndex < 2; ++nIndex) {
        ProtocolPrintf("\nChecksum ID: %02X  Checksum : %02X%02X", unsigned(CHECKSUM_ID_BOOT + nIndex),
                       unsigned(g_abChecksumTable[nIndex][0]), unsigned(g_abChecksumTable[nIndex][1]));
    }
    ProtocolPrintf("\n");
    g_pIsdnDbFile = std::fopen(g_strIsdnFileName.c_str(), "rb");
    if (g_pIsdnDbFile == nullptr) {
        ProtocolPrintf("\n First BIN file open error : %s\n", g_strIsdnFileName.c_str());
        ProtocolPrintf(" Program terminated by file open error !!\n");
        return ERROR_FILE_OPEN;
    }
    return 0;
}

int ISDN_SetImageSize() {
    if (std::fseek(g_pIsdnDbFile, 0, SEEK_END) != 0) {
        return ERROR_FILE_OPEN;
    }
    const long nLength = std::ftell(g_pIsdnDbFile);
    if (nLength < 0 || uintmax_t(nLength) > UINT32_MAX || std::fseek(g_pIsdnDbFile, 0, SEEK_SET) != 0) {
        return ERROR_FILE_OPEN;
    }
    const uint32_t dwLength = uint32_t(nLength);
    g_dwProgressTotal.store(dwLength);
    g_dwTotalBytes.store(dwLength);
    // The data state sends the whole image from its start at every transfer.
    m_dwDBSize.store(dwLength);
    g_dwDBFileOffset.store(0);
    g_nPacketCount = (dwLength + kPacketData - 1) / kPacketData;
    return 0;
}

int isdn_upgrade::ISDN_Negotiate() {
    if (const int nResult = ISDN_NegotiateService(CheckUpgradeVersion); nResult != 0) {
        return nResult;
    }
    if (const int nResult = ISDN_StartReq(); nResult != 0) {
        ProtocolPrintf("ERROR : Failed service start\n");
        return nResult;
    }
    MonitorPrint("   -- Negotiation succeeded.. ");
    g_nProgramStatus = UPGRADE_STATE_FIRST_FILE;
    g_bTransferSuccess.store(false);
    return 0;
}

int ISDN_VerifyChecksum() {
    MonitorPrint("\r\n  Now, checking out ROM checksum .. ");
    switch (const int nResult = ISDN_ChecksumInf(1)) {
        case 0:
            MonitorPrint("   -- Checksum Okay .. ");
            g_nProgramStatus = UPGRADE_STATE_TERMINATE;
            return 0;
        case ERROR_CHECKSUM_NACK:
            MonitorPrint("   -- Checksum is not Okay .. ");
            MonitorPrint("   -- Restart transmission .. ");
            g_nProgramStatus = UPGRADE_STATE_RESTART;
            return 0;
        default:
            return nResult;
    }
}

int ISDN_ChecksumInf(int nIndex) {
    SetStatusText("CHECKSUM_INF");
    const uint8_t byId = uint8_t(CHECKSUM_ID_BOOT + nIndex);
    ISDN_BuildFrame({STX, SVC_UPGRADE, TYPE_CHECKSUM_INF, 3, byId, g_abChecksumTable[nIndex][0],
                     g_abChecksumTable[nIndex][1], ETX});
    // Set before the send, so that an answer overtaking the confirmation is recognised.
    g_nChecksumId = byId;
    const RequestStep step{WAIT_CHECKSUM_INF_CONF, "ERROR : CAPI Timeout while sending CHECKSUM_INF\n",
                           "ERROR : Disconnection while sending CHECKSUM_INF\n", WAIT_CHECKSUM_ACK,
                           ERROR_DISC_CHECKSUM};
    if (const int nResult = ISDN_SendAndConfirm(step); nResult != 0) {
        return nResult;
    }
    switch (ISDN_WaitReply(step.nReplyKind)) {
        case REPLY_ACK: return 0;
        case REPLY_NACK:
            ProtocolPrintf("ERROR : Received CHECKSUM_NACK\n");
            return ERROR_CHECKSUM_NACK;
        case ERROR_LINE_DISCONNECTED:
            ProtocolPrintf("ERROR : Disconnection while waiting for CHECKSUM_ACK OR NACK\n");
            return ERROR_DISC_CHECKSUM;
        default:
            ProtocolPrintf("ERROR : No reponse for CHECKSUM_INF\n");
            return ERROR_NO_CHECKSUM_ANSWER;
    }
}

int ISDN_Restart() {
    ISDN_BuildFrame({STX, SVC_UPGRADE, TYPE_RESTART_REQ, 1, RESTART_DATA_UPGRADE, ETX});
    g_nRestartId = RESTART_DATA_UPGRADE;
    const RequestStep step{WAIT_RESTART_REQ_CONF, "ERROR : CAPI Timeout while sending RESTART_REQ\n",
                           "ERROR : Disconnection while sending RESTART_REQ\n", WAIT_RESTART_ACK, ERROR_DISC_RESTART};
    if (const int nResult = ISDN_SendAndConfirm(step); nResult != 0) {
        return nResult;
    }
    switch (ISDN_WaitReply(step.nReplyKind)) {
        case 0: break;
        case ERROR_LINE_DISCONNECTED:
            ProtocolPrintf("ERROR : Disconnection while waiting for RESTART_ACK\n");
            return ERROR_DISC_RESTART;
        default:
            ProtocolPrintf("ERROR : No RESTART_ACK from %s\n", g_IsdnSettings.pszSystemName);
            return ERROR_NO_RESTART_ACK;
    }
    // The system refused the image as often as it may be sent: the upgrade has failed.
    if (++g_nRestartCount >= kMaxImageSends) {
        ProtocolPrintf("ERROR : The image checksum was refused %d times\n", kMaxImageSends);
        return ERROR_CHECKSUM_NACK;
    }
    g_nProgramStatus = UPGRADE_STATE_FIRST_FILE;
    return 0;
}

int ISDN_FlashUpReq() {
    SetStatusText("FLASH_UPDATE");
    ISDN_BuildFrame({STX, SVC_UPGRADE, TYPE_FLASH_UP_REQ, ETX});
    // The confirmation is not awaited: its wait ends after one poll, which may see the line go.
    const RequestStep step{WAIT_FLASH_UP_REQ_CONF, "ERROR : CAPI Timeout while sending FLASH_UP_REQ\n",
                           "ERROR : Disconection while sending FLASH_UP_REQ\n", WAIT_FLASH_UP_ACK,
                           ERROR_DISC_NEGOTIATION};
    if (const int nResult = ISDN_SendAndConfirm(step); nResult != 0) {
        return nResult;
    }
    switch (ISDN_WaitReply(step.nReplyKind)) {
        case 0:
            g_nProgramStatus = UPGRADE_STATE_EXIT;
            return 0;
        case ERROR_LINE_DISCONNECTED:
            ProtocolPrintf("ERROR : Disconnection while waiting for FLASH_UP_ACK\n");
            return ERROR_DISC_NEGOTIATION;
        default:
            ProtocolPrintf("ERROR : No FLASH_UP_ACK from %s\n", g_IsdnSettings.pszSystemName);
            return ERROR_NO_RESPONSE;
    }
}

int ISDN_RunUpgradeProgramStates() {
    const int nResult = ISDN_RunStateLoop(RunUpgradeState, UPGRADE_STATE_DONE);
    // Success stands only when every step to the flash-up went through.
    if (nResult != 0) {
        g_bTransferSuccess.store(false);
    }
    return nResult;
}

int ISDN_RunUpgradeSession() {
    SelectUpgradeIsdn();
    return ISDN_RunCapiSession(ISDN_RunUpgradeProgramStates);
}
