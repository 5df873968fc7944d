#include "isdn/IsdnSession.h"

#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>

#include "isdn/CapiFunctions.h"
#include "isdn/ConnectionManager.h"
#include "isdn/IsdnDbSession.h"
#include "isdn/IsdnFiles.h"
#include "isdn/IsdnReplies.h"
#include "isdn/IsdnRequests.h"
#include "isdn/IsdnResults.h"
#include "isdn/IsdnSettings.h"
#include "isdn/IsdnTransfer.h"
#include "isdn/ProtocolOutput.h"
#include "links/DbFileHeader.h"
#include "links/JobState.h"
#include "links/Model.h"
#include "links/Numbering.h"
#include "links/StatusLog.h"
#include "links/SystemChecks.h"
#include "platform/FrontEnd.h"
#include "platform/ProfileKeys.h"
#include "platform/ToolTraits.h"

int g_nProgramStatus = ISDN_STATE_BEGINNING;

namespace {

constexpr int kIsdnReceiveQueueSize = 16384;
constexpr uint32_t kCipMask = 4;
constexpr uint32_t kPacketData = 1024;

int g_nDbRange = DBRANGE_WHOLE;

void ProgramStatusLine(int nState) {
    const char* szName = nState >= 0 && nState < kMaxProgramStates ? g_IsdnSettings.pszProgramStatus[nState] : nullptr;
    ProtocolPrintf("\n\n---------- Program Status : %s ----------\n\n", szName != nullptr ? szName : "");
}

void ShowMismatch(const std::string& strText) {
    MessageBoxRequest request;
    request.strText = strText;
    request.strCaption = GetToolTraits().szAppTitle;
    request.nStyle = MB_OK | MB_ICONHAND;
    GetFrontEnd().AskMessageBox(request);
}

// At process exit a call still up is cleared first and the registration released after.
void ReleaseAtExit() {
    if (g_wApplId != 0) {
        DisconnectAll();
        ReleaseCAPI();
    }
}

std::string TraceBase() {
    const std::time_t tNow = std::time(nullptr);
    std::tm local{};
    localtime_r(&tNow, &local);
    const std::string strWorkDir = GetTraceLocation().strWorkDir;
    if (strWorkDir.empty()) {
        return MakeIsdnFallbackTraceBase(GetToolTraits().szRegistryKey, local.tm_hour, local.tm_min, local.tm_sec);
    }
    return MakeIsdnTraceBase(strWorkDir, local.tm_hour, local.tm_min, local.tm_sec);
}

}  // namespace

int ISDN_OpenTraceFiles() {
    const std::string strBase = TraceBase();
    if (!OpenProtocolFile(strBase)) {
        return ERROR_PROTOCOL_FILE;
    }
    if (!OpenPacketLog(strBase)) {
        ProtocolPrintf("\n Output file open error : a \n");
        ProtocolPrintf(" Program terminated by file open error !!\n");
        return ERROR_PACKET_LOG_FILE;
    }
    return 0;
}

void ISDN_ResetSession() {
    g_bListenConfirmed = g_bDataConfirmed = g_bB3Connected = g_bLineDisconnected = false;
    ISDN_ResetReplies();
    ISDN_ResetStartTime();
    g_nDataPcRetries = 0;
    // A download that ended inside its run of time-outs (the line lost while acknowledging) would
    // hand its count on to the next job.
    Retry_count = 0;
    ResetMonitorIndex();
    SetTraceSwitches(g_IsdnSettings.nTraceLevel);
}

namespace {

// The range's Flag1 bits set (after every block went) or cleared, with the outcome on the monitor.
void ChangeFlag1(bool bSet) {
    const uint8_t byBits = Flag1BitsOf(g_nDbRange);
    CDbFileHeader header(g_strIsdnFileName);
    const bool bOk = bSet ? header.SetFlag1(byBits) : header.ResetFlag1(byBits);
    const char* szVerb = bSet ? "set" : "reset";
    if (bOk) {
        MonitorPrintf("----------------- Success to %s Flag1 : %x", szVerb, byBits);
    } else {
        MonitorPrintf("----------------- Fail to %s Flag1 : %x, GetError = %d", szVerb, byBits, header.GetError());
    }
}

void CloseDbFile() {
    if (g_pIsdnDbFile != nullptr) {
        std::fclose(g_pIsdnDbFile);
        g_pIsdnDbFile = nullptr;
    }
}

int CheckUploadFileHeader(int nSystemType) {
    MonitorPrint("\r\n Check DB file header...");
    CDbFileHeader header(g_strIsdnFileName);
    if (!header.IsValidHeader()) {
        ProtocolPrintf("ERROR : Invalid DB file header\n");
        return ERROR_CHECK_FAILED;
    }
    // A file whose version text cannot be read is not uploaded unchecked.
    std::string strFileVersion;
    if (!ReadDbFileVersionText(g_strIsdnFileName, strFileVersion)) {
        ProtocolPrintf("ERROR : The DB file cannot be read\n");
        return ERROR_CHECK_FAILED;
    }
    if (const std::optional<std::string> mismatch = CheckUploadFile(nSystemType, strFileVersion, g_szIsdnVersionText)) {
        ShowMismatch(*mismatch);
        return ERROR_CHECK_FAILED;
    }
    return 0;
}

int MakeDownloadFileHeader() {
    MonitorPrint("\r\n Make DB file header");
    CDbFileHeader header(g_strIsdnFileName);
    if (!header.MakeHeader(kDbProductText, g_szIsdnVersionText, header.m_dwBaseAddress, header.m_dwMaxDBSize)) {
        ProtocolPrintf("ERROR : Failed to make DB file header\n");
        return ERROR_CHECK_FAILED;
    }
    return 0;
}

int RunState() {
    switch (g_nProgramStatus) {
        case ISDN_STATE_BEGINNING: return ISDN_Initialize();
        case ISDN_STATE_CONNECTING: return ISDN_Connect();
        case ISDN_STATE_NEGOTIATING: return ISDN_Negotiate();
        case ISDN_STATE_DB_INFORMATION: return ISDN_ConfirmDbBlock();
        case ISDN_STATE_FIRST_FILE: return ISDN_TransferBlock();
        case ISDN_STATE_TERMINATE: return ISDN_Terminate();
        case ISDN_STATE_EXIT:
            ISDN_ReportSucceeded();
            g_nProgramStatus = ISDN_STATE_DONE;
            return 0;
        default:
            // States the database tool never enters.
            g_nProgramStatus = ISDN_STATE_DONE + 1;
            return 0;
    }
}

}  // namespace

int ISDN_CheckSystemVersion() {
    const std::string strVersion = g_szIsdnVersionText;
    const int nSystemType = ReadProfileInt(kProfSystemType);
    if (const std::optional<std::string> mismatch = CheckSystemModel(ModelOfSystemType(nSystemType), strVersion)) {
        ShowMismatch(*mismatch);
        return ERROR_CHECK_FAILED;
    }
    if (const std::optional<int> nVersionType = VersionTypeOf(strVersion)) {
        WriteProfileInt(kProfVersionType, *nVersionType);
    }
    WriteProfileInt(kProfDBSizeType, SerialDbSizeType(strVersion, nSystemType));
    // Only a system of the selected model's version is kept as the job's.
    g_strVersion.Set(strVersion);
    return 0;
}

int ISDN_RejectIncomingCalls() {
    ISDN_PrepareWait(WAIT_LISTEN_CONF);
    return ListenAllControllers(0) != 0 || ISDN_WaitReply(WAIT_LISTEN_CONF) != 0 ? ERROR_LISTEN : 0;
}

void ISDN_ReportSucceeded() {
    SetStatusText("TERMINATE");
    ProtocolPrintf("\n------------------------------\n");
    ProtocolPrintf("%s", GetIsdnToolTraits().szSucceededLine);
    ProtocolPrintf("\n------------------------------\n");
    ISDN_ReportEndTime();
}

int ISDN_StartInitialization() {
    MonitorPrint("\r\n  Now, beginning .. ");
    ISDN_ResetSession();
    MonitorPrint("   -- Initialization start .. ");
    g_strIsdnFileName = g_strDBFileName.Get();
    return ISDN_OpenTraceFiles();
}

int ISDN_FinishInitialization() {
    // No incoming call is offered to the tool.
    if (const int nResult = ISDN_RejectIncomingCalls(); nResult != 0) {
        return nResult;
    }
    MonitorPrint("   -- Initialization completed .. ");
    g_nProgramStatus = ISDN_STATE_CONNECTING;
    return 0;
}

int ISDN_Initialize() {
    if (const int nResult = ISDN_StartInitialization(); nResult != 0) {
        return nResult;
    }
    return ISDN_FinishInitialization();
}

int ISDN_Connect() {
    SetStatusText("CONNECTING");
    MonitorPrintf("\r\n  Now, connecting line ( %s ).. ", g_strDestination.Get().c_str());
    ISDN_PrepareWait(WAIT_B3_CONNECTED);
    g_nConnId = -1;
    for (int nEntry = 0; nEntry < int(kMaxLogicalConnections) && g_nConnId < 0; ++nEntry) {
        if (Connect_h(g_anConnId[nEntry], "", kCipMask, 0, 1, 0, nullptr) == 0) {
            g_nConnId = nEntry;
        }
    }
    if (g_nConnId < 0) {
        ProtocolPrintf(" Cannot find a free channel\n");
        ProtocolPrintf(" Connection Setup Phase failed\n");
        ProtocolPrintf(" Program aborted\n");
        return ERROR_CONNECT_SETUP;
    }
    switch (ISDN_WaitReply(WAIT_B3_CONNECTED)) {
        case 0: break;
        case ERROR_LINE_DISCONNECTED: return ERROR_CONNECT_DISCONNECTED;
        default: return ERROR_CONNECT_TIMEOUT;
    }
    MonitorPrint("   -- Connected .. ");
    g_nProgramStatus = ISDN_STATE_NEGOTIATING;
    return 0;
}

int ISDN_NegotiateService(int (*pfnCheckVersion)()) {
    SetStatusText("NEGOTIATING");
    if (const int nResult = ISDN_WaitNegoStart(); nResult != 0) {
        ProtocolPrintf("ERROR : No Negotiation Start\n");
        return nResult;
    }
    MonitorPrint("\r\n  Now, verifying password .. ");
    if (const int nResult = ISDN_PasswordReq(); nResult != 0) {
        ProtocolPrintf("ERROR : Failed serviced negotiation because of password mismatch\n");
        return nResult;
    }
    MonitorPrint("\r\n   -- Password matched .. ");
    MonitorPrint("\r\n  Now, negotiating service .. ");
    if (const int nResult = ISDN_ServiceReq(); nResult != 0) {
        ProtocolPrintf("ERROR : Failed service negotiation\n");
        return nResult;
    }
    MonitorPrint("\r\n service req ack is received..");
    MonitorPrint("\r\n  Now, negotiating version...");
    if (const int nResult = ISDN_VersionReq(pfnCheckVersion); nResult != 0) {
        ProtocolPrintf("ERROR : Failed version request\n");
        return nResult;
    }
    return 0;
}

int ISDN_Negotiate() {
    if (const int nResult = ISDN_NegotiateService(ISDN_CheckSystemVersion); nResult != 0) {
        return nResult;
    }
    const int nPrepared = g_nUpDownSelect.load() == 1 ? MakeDownloadFileHeader()
                                                       : CheckUploadFileHeader(ReadProfileInt(kProfSystemType));
    if (nPrepared != 0) {
        return nPrepared;
    }
    g_nProgramStatus = ISDN_STATE_DB_INFORMATION;
    g_bTransferSuccess.store(false);
    g_nBlockNumber.store(0);
    m_dwDBSize.store(0);
    g_dwDBFileOffset.store(0);
    return 0;
}

int ISDN_ConfirmDbBlock() {
    int nCount = 0;
    if (!CDbFileHeader::GetBlockCount(g_nDbRange, nCount)) {
        // No block table for the model: nothing can be sent, so the job fails.
        MonitorPrint("Invalid DB Range...");
        return ERROR_CHECK_FAILED;
    }
    MonitorPrintf("Max Block Number : %d", nCount);
    const int nBlock = g_nBlockNumber.load();
    if (nBlock >= nCount) {
        ChangeFlag1(g_bTransferSuccess.load());
        g_nProgramStatus = ISDN_STATE_TERMINATE;
        return 0;
    }
    MonitorPrintf("-------- Block Number : %d/%d -------", nBlock + 1, nCount);
    g_bTransferSuccess.store(false);
    SetStatusText("DB Confirming");
    uint32_t dwAddress = 0;
    uint32_t dwSize = 0;
    if (!CDbFileHeader::GetBlockAddress(g_nDbRange, dwAddress, nBlock) ||
        !CDbFileHeader::GetBlockSize(g_nDbRange, dwSize, nBlock)) {
        MonitorPrint("Invalid DB Range...");
        return ERROR_CHECK_FAILED;
    }
    g_nBlockNumber.store(nBlock + 1);
    MonitorPrintf("DB Address : 0x%X, DB Size : 0x%X", dwAddress, dwSize);
    const CDbFileHeader layout;
    m_dwDBSize.store(dwSize);
    g_dwTotalBytes.store(dwSize);
    g_dwDBFileOffset.store(uint32_t(DB_HEADER_SIZE) + dwAddress - layout.m_dwBaseAddress);
    MonitorPrintf("DB File Offset = 0x%X, DB data Size = 0x%X", g_dwDBFileOffset.load(), dwSize);

    MonitorPrint("\r\n Now, confirming database address and its size");
    if (const int nResult = ISDN_DatabaseInf(dwAddress, dwSize); nResult != 0) {
        ProtocolPrintf("ERROR : Failed database information\n");
        return nResult;
    }
    g_dwProgressTotal.store(dwSize);
    g_nPacketCount = (dwSize + kPacketData - 1) / kPacketData;
    if (g_pPacketLog != nullptr) {
        std::fprintf(g_pPacketLog, "Total number of data blocks, that will be transferred : %u\n",
                     unsigned(g_nPacketCount));
    }
    if (const int nResult = ISDN_StartReq(); nResult != 0) {
        ProtocolPrintf("ERROR : Failed service start\n");
        return nResult;
    }
    MonitorPrint("   -- Negotiation succeeded.. ");
    g_bTransferSuccess.store(false);
    g_nProgramStatus = ISDN_STATE_FIRST_FILE;
    // A download writes into the file whose header the negotiation made; an upload only reads.
    g_pIsdnDbFile = std::fopen(g_strIsdnFileName.c_str(), g_nUpDownSelect.load() == 1 ? "r+b" : "rb");
    if (g_pIsdnDbFile == nullptr) {
        ProtocolPrintf("\n First BIN file open error : %s\n", g_strIsdnFileName.c_str());
        ProtocolPrintf(" Program terminated by file open error !!\n");
        return ERROR_FILE_OPEN;
    }
    return 0;
}

int ISDN_TransferBlock() {
    const bool bDownload = g_nUpDownSelect.load() == 1;
    const int nResult = bDownload ? ISDN_ReceiveData() : ISDN_SendData();
    g_bTransferSuccess.store(nResult == 0);
    CloseDbFile();
    if (nResult != 0) {
        if (bDownload) {
            const uint8_t byBits = Flag1BitsOf(g_nDbRange);
            CDbFileHeader(g_strIsdnFileName).ResetFlag1(byBits);
        }
        return nResult;
    }
    g_nProgramStatus = ISDN_STATE_DB_INFORMATION;
    return 0;
}

int ISDN_Terminate() {
    // Only reached when every block went through.
    const bool bRestart = g_nUpDownSelect.load() != 1 && g_nResetCheck.load() == 1;
    if (const int nResult = ISDN_EndService(bRestart); nResult != 0) {
        return nResult;
    }
    g_nProgramStatus = ISDN_STATE_EXIT;
    return 0;
}

void ISDN_CloseFiles() {
    CloseProtocolFile();
    CloseDbFile();
    ClosePacketLog();
}

int ISDN_RunStateLoop(int (*pfnRunState)(), int nDoneState) {
    g_nProgramStatus = ISDN_STATE_BEGINNING;
    while (g_nProgramStatus >= ISDN_STATE_BEGINNING && g_nProgramStatus < nDoneState) {
        if (const int nResult = pfnRunState(); nResult != 0) {
            return nResult;
        }
        if (g_nProgramStatus == nDoneState) {
            return 0;
        }
        ProgramStatusLine(g_nProgramStatus);
    }
    ProtocolPrintf(" Invalid Program Status\n");
    ProtocolPrintf(" Program aborted\n");
    return ERROR_PROGRAM_STATE;
}

int ISDN_RunProgramStates() {
    g_nDbRange = ReadProfileInt(kProfDBRange);
    return ISDN_RunStateLoop(RunState, ISDN_STATE_DONE);
}

int ISDN_RunSession() {
    g_ReceiveQueue.Reset(kIsdnReceiveQueueSize);
    g_bySessionService = ServiceCodeOf(g_nUpDownSelect.load());
    return ISDN_RunCapiSession(ISDN_RunProgramStates);
}

int ISDN_RunCapiSession(int (*pfnRunStates)()) {
    MonitorPrint(GetIsdnToolTraits().szStartingLine);
    g_anConnId[0] = g_anConnId[1] = -1;
    MonitorPrint("  Checking CAPI ...");
    if (!CapiInstalled()) {
        return ERROR_CAPI_NOT_INSTALLED;
    }
    uint8_t abVersion[4];
    CapiGetVersion(abVersion);
    MonitorPrint("   -- CAPI is installed ...");
    if (RegisterCAPI() == 0) {
        return ERROR_CAPI_REGISTER;
    }
    static std::once_flag exitHandler;
    std::call_once(exitHandler, [] { std::atexit(ReleaseAtExit); });

    ClearSlots();
    const int nResult = pfnRunStates();
    DisconnectAll();
    ISDN_CloseFiles();
    ReleaseCAPI();
    return nResult;
}
