#include "isdn/IsdnTransfer.h"

#include <chrono>
#include <cstring>
#include <ctime>
#include <string>

#include "isdn/IsdnFiles.h"
#include "isdn/IsdnReplies.h"
#include "isdn/IsdnResults.h"
#include "isdn/IsdnSettings.h"
#include "isdn/ProtocolOutput.h"
#include "links/JobState.h"
#include "links/StatusLog.h"
#include "platform/Clock.h"

FILE* g_pIsdnDbFile = nullptr;
uint32_t g_nPacketNumber = 0;
uint32_t g_nPacketCount = 0;
int g_nDataPcRetries = 0;
int Retry_count = 0;
DataPcPacket g_abDataPc{};
std::string g_strIsdnFileName;

namespace {

constexpr int kMaxRetransmissions = 3;
constexpr int kMaxDataTimeouts = 3;  // the fourth time-out in a row ends a download

Clock::TimePoint g_tStart;
bool g_bStartTimeTaken = false;

long FilePosition() { return g_pIsdnDbFile != nullptr ? std::ftell(g_pIsdnDbFile) : -1; }

// The trace line of a packet: its file position (in the database tool), up to ten data bytes and
// its length.
void TracePacket(long nPosition, const uint8_t* pData, size_t nLength) {
    std::string strLine;
    char szPart[32];
    if (GetIsdnToolTraits().bTraceFilePosition) {
        std::snprintf(szPart, sizeof szPart, "> Curr[0x%08lX] ", nPosition);
        strLine += szPart;
    }
    for (size_t i = 0; i < nLength && i < 10; ++i) {
        std::snprintf(szPart, sizeof szPart, " %02X", pData[i]);
        strLine += szPart;
    }
    std::snprintf(szPart, sizeof szPart, " ..(%zu bytes)", nLength);
    strLine += szPart;
    WriteTraceLine(strLine);
}

void ProgressLines() {
    ++g_nDotCount;
    if (g_nDotCount % 8 == 7) {
        MonitorPrint("........");
    }
    if (g_nDotCount % 64 == 63) {
        MonitorPrint("");
    }
}

void DashedHeading(const char* szText) {
    ProtocolPrintf("\n------------------------------\n");
    ProtocolPrintf("%s", szText);
    ProtocolPrintf("\n------------------------------\n\n");
}

bool SeekBlockStart() {
    return g_pIsdnDbFile != nullptr && std::fseek(g_pIsdnDbFile, long(g_dwDBFileOffset.load()), SEEK_SET) == 0;
}

// How the send and the receive both begin: the file at the block's start, the dots counted
// afresh, the verbose lines, the start time and no bytes yet. 0, or ERROR_FILE_OPEN when the file
// cannot be positioned.
int BeginBlockTransfer() {
    if (!SeekBlockStart()) {
        ProtocolPrintf("\n Cannot position the DB file at 0x%X\n", unsigned(g_dwDBFileOffset.load()));
        return ERROR_FILE_OPEN;
    }
    g_nDotCount = 0;
    if (g_bVerbose) {
        ProtocolPrintf("\nFile opened : %s\n", g_strIsdnFileName.c_str());
        ProtocolPrintf("Transferring File : %s\n\n", g_strIsdnFileName.c_str());
    }
    ISDN_ReportStartTime();
    g_dwCurrentBytes.store(0);
    return 0;
}

// The bytes the open file holds from the block's start on (0 when it ends before it).
uint32_t BytesFromBlockStart() {
    if (g_pIsdnDbFile == nullptr || std::fseek(g_pIsdnDbFile, 0, SEEK_END) != 0) {
        return 0;
    }
    const long nEnd = std::ftell(g_pIsdnDbFile);
    const long nStart = long(g_dwDBFileOffset.load());
    return nEnd > nStart ? uint32_t(nEnd - nStart) : 0;
}

}  // namespace

void ISDN_BuildDataPc() {
    const long nPosition = FilePosition();
    uint8_t abData[kDataPcMaxData];
    size_t nLength = g_pIsdnDbFile != nullptr ? std::fread(abData, 1, sizeof abData, g_pIsdnDbFile) : 0;
    const uint32_t dwLeft = m_dwDBSize.load() - g_dwCurrentBytes.load();
    if (nLength > dwLeft) {
        nLength = dwLeft;
    }
    g_nLastBlockSize.store(int(nLength));
    TracePacket(nPosition, abData, nLength);
    if (nLength != kDataPcMaxData) {
        ProtocolPrintf("-----------------------------\n");
        ProtocolPrintf(" Block length does not match\n");
        ProtocolPrintf(" Only %u bytes are read\n", unsigned(nLength));
        ProtocolPrintf("-----------------------------\n");
    }
    BuildDataPc(g_abDataPc, g_bySessionService, g_nPacketNumber, abData, nLength);
    std::memcpy(g_abLastPacketNumber, g_abDataPc.abBytes + 3, 4);
    std::memcpy(g_abFrame, g_abDataPc.abBytes, kDataPcSize);
    g_nFrameLength = uint16_t(kDataPcSize);
}

int ISDN_DataPc() {
    ISDN_PrepareWait(WAIT_DATA_PC_CONF);
    ISDN_PrepareWait(WAIT_DATA_ACK);
    g_nFrameLength = uint16_t(kDataPcSize);
    ISDN_SendFrame(1);
    switch (ISDN_WaitReply(WAIT_DATA_PC_CONF)) {
        case 0: break;
        case ERROR_LINE_DISCONNECTED:
            ProtocolPrintf("ERROR : Disconnection while sending DATA_PC\n");
            return ERROR_DISC_TRANSMISSION;
        default:
            ProtocolPrintf("ERROR : CAPI Timeout while sending DATA_PC\n");
            return TIMEOUT_CAPI;
    }
    switch (ISDN_WaitReply(WAIT_DATA_ACK)) {
        case REPLY_ACK: return 0;
        case REPLY_NACK: return 1;
        case ERROR_LINE_DISCONNECTED:
            ProtocolPrintf("ERROR : Disconnection while waiting for DATA_ACK or NACK\n");
            return ERROR_DISC_TRANSMISSION;
        default:
            ProtocolPrintf("ERROR : No response for DATA_PC from remote system\n");
            return ERROR_NO_RESPONSE;
    }
}

int ISDN_TransmitDataPc() {
    if (g_bVerbose) {
        ProtocolPrintf("\n -------------------");
        ProtocolPrintf("\n --- Packet %04u ---", unsigned(g_nPacketNumber));
        ProtocolPrintf("\n -------------------\n\n");
    }
    SetStatusText("TRANSMITTING");
    int nResult = ISDN_DataPc();
    if (nResult == 0 || nResult == ERROR_DISC_TRANSMISSION) {
        return nResult;
    }
    for (g_nDataPcRetries = 0; g_nDataPcRetries < kMaxRetransmissions; ++g_nDataPcRetries) {
        SetStatusText("RETRYING");
        if (nResult == 1) {
            ProtocolPrintf(" NACK received !!\n");
        } else if (nResult == TIMEOUT_CAPI) {
            ProtocolPrintf(" CAPI does not respond !!\n");
        } else {
            ProtocolPrintf(" No response from %s !!\n", g_IsdnSettings.pszSystemName);
        }
        ProtocolPrintf(" Retry %d :\n", g_nDataPcRetries + 1);
        if (g_bVerbose) {
            ProtocolPrintf("\n -- Packet %u Retransmission --\n\n", unsigned(g_nPacketNumber));
        }
        // The frame buffer still holds the packet.
        nResult = ISDN_DataPc();
        if (nResult == 0 || nResult == ERROR_DISC_TRANSMISSION) {
            return nResult;
        }
    }
    if (g_bVerbose) {
        ProtocolPrintf("\n");
        ProtocolPrintf(" Retransmission failed by waiting time expiring!\n");
        ProtocolPrintf(" File transfer terminated : %s\n\n", g_strIsdnFileName.c_str());
    }
    SetStatusText("RETRY_FAILED");
    return ERROR_RETRY_FAILED;
}

int ISDN_SendData() {
    DashedHeading(GetIsdnToolTraits().szDataBanner);
    MonitorPrint("\r\n  Now, transmitting first ROM file .. ");
    // The system takes a block only whole: a file that ends inside it sends nothing of it.
    if (const uint32_t dwHeld = BytesFromBlockStart(); dwHeld < m_dwDBSize.load()) {
        ProtocolPrintf("ERROR : The file holds only %u of the block's %u bytes\n", unsigned(dwHeld),
                       unsigned(m_dwDBSize.load()));
        ProtocolPrintf(" File transfer terminated : %s\n\n", g_strIsdnFileName.c_str());
        return ERROR_FILE_SIZE;
    }
    if (const int nResult = BeginBlockTransfer(); nResult != 0) {
        return nResult;
    }
    for (g_nPacketNumber = 0; g_nPacketNumber < g_nPacketCount; ++g_nPacketNumber) {
        ISDN_BuildDataPc();
        if (const int nResult = ISDN_TransmitDataPc(); nResult != 0) {
            return nResult;
        }
        AddTransferredBytes();
        ProgressLines();
    }
    MonitorPrint("\r\n   -- Transmission is completed ..");
    if (g_bVerbose) {
        ProtocolPrintf(GetIsdnToolTraits().szCompletedFormat, g_strIsdnFileName.c_str());
    }
    return 0;
}

int ISDN_SendDataAck(bool bAck, uint32_t dwNumber) {
    SetStatusText(bAck ? "SEND ACK" : "SEND NACK");
    BuildDataAck(g_abFrame, g_bySessionService, bAck, dwNumber);
    g_nFrameLength = uint16_t(kDataAckSentSize);
    // A packet that overtakes this acknowledgement's confirmation still counts.
    ISDN_PrepareWait(WAIT_DATA_ACK_CONF);
    ISDN_PrepareWait(WAIT_DATA_PC);
    ISDN_SendFrame(1);
    switch (ISDN_WaitReply(WAIT_DATA_ACK_CONF)) {
        case 0: break;
        case ERROR_LINE_DISCONNECTED:
            ProtocolPrintf("ERROR : Disconnection while sending DATA_ACK or DATA_NACK\n");
            return ERROR_DISC_TRANSMISSION;
        default:
            ProtocolPrintf("ERROR : CAPI Timeout while sending DATA_ACK or DATA_NACK\n");
            return TIMEOUT_CAPI;
    }
    if (g_pPacketLog != nullptr) {
        std::fputs("ACK/NACK      > ", g_pPacketLog);
        for (size_t i = 0; i < kDataAckSentSize; ++i) {
            std::fprintf(g_pPacketLog, "%02x ", g_abFrame[i]);
        }
        std::fputs("\n", g_pPacketLog);
    }
    return 0;
}

int receive_packet(uint32_t* pExpected) {
    const uint32_t dwExpected = *pExpected;
    g_nLastBlockSize.store(0);  // progress grows only by bytes written
    SetStatusText("RECEIVING DATA");
    // A packet already queued (one that came behind a repeat) ends the wait at once: its arrival
    // set the flag before the acknowledgement just sent cleared it.
    switch (g_ReceiveQueue.IsEmpty() ? ISDN_WaitReply(WAIT_DATA_PC) : 0) {
        case 0: break;
        case ERROR_LINE_DISCONNECTED:
            ProtocolPrintf("ERROR : Disconnection while receiving DATA_PC\n");
            Retry_count = 0;
            return ERROR_DISC_TRANSMISSION;
        default:
            ProtocolPrintf("ERROR : CAPI Timeout while receiving DATA_PC\n");
            if (dwExpected == 0) {
                ProtocolPrintf("ERROR : Receiving first packet. send nack\n");
                return ISDN_SendDataAck(false, 0);
            }
            if (Retry_count++ < kMaxDataTimeouts) {
                ProtocolPrintf("ERROR : CAPI Timeout(ERROR_TIMEOUT_RESP). Retry_count = %d\n", Retry_count);
                return ISDN_SendDataAck(true, dwExpected - 1);
            }
            ProtocolPrintf("ERROR : CAPI Timeout(ERROR_TIMEOUT_RESP). Return TIMEOUT_CAPI.");
            Retry_count = 0;
            return TIMEOUT_CAPI;
    }

    Retry_count = 0;
    uint16_t wLength = 0;
    const int nGot = g_ReceiveQueue.Read(reinterpret_cast<uint8_t*>(&wLength), int(sizeof wLength));
    if (nGot < int(sizeof wLength)) {
        ProtocolPrintf("ERROR : Reading size from temporary buffer(tmplen = %d) in receive_packet\n", nGot);
        g_ReceiveQueue.Clear();
        return ISDN_SendDataAck(false, dwExpected);
    }
    // Only a whole packet is copied into the frame buffer; anything else is dropped with the queue.
    const int nRead = wLength == kDataPcSize ? g_ReceiveQueue.Read(g_abFrame, wLength) : 0;
    if (nRead != int(kDataPcSize)) {
        ProtocolPrintf("ERROR : Reading data from temporary buffer(tmplen = %d, pklen = %d) in receive_packet\n",
                       nRead, int(wLength));
        g_ReceiveQueue.Clear();
        return ISDN_SendDataAck(false, dwExpected);
    }

    const uint32_t dwNumber = DataPcNumber(g_abFrame);
    if (dwNumber == dwExpected) {
        switch (CheckDataPc(g_abFrame)) {
            case DataPcCheck::BadChecksum:
                ProtocolPrintf("ERROR : checksum error\n");
                return ISDN_SendDataAck(false, dwExpected);
            case DataPcCheck::BadLength:
                ProtocolPrintf("ERROR : data length %u of packet %u exceeds %zu\n", unsigned(DataPcLength(g_abFrame)),
                               unsigned(dwNumber), kDataPcMaxData);
                return ISDN_SendDataAck(false, dwExpected);
            case DataPcCheck::Good:
                break;
        }
        // A packet never writes past its block.
        size_t nLength = DataPcLength(g_abFrame);
        const uint32_t dwLeft = m_dwDBSize.load() - g_dwCurrentBytes.load();
        if (nLength > dwLeft) {
            ProtocolPrintf("Warn : packet %u carries %zu bytes, the block has %u left\n", unsigned(dwNumber), nLength,
                           unsigned(dwLeft));
            nLength = dwLeft;
        }
        const long nPosition = FilePosition();
        const size_t nWritten = g_pIsdnDbFile != nullptr ? std::fwrite(g_abFrame + 9, 1, nLength, g_pIsdnDbFile) : 0;
        if (nWritten != nLength) {
            ProtocolPrintf("ERROR : Writing packet %u to the DB file failed\n", unsigned(dwNumber));
            return ERROR_FILE_OPEN;
        }
        g_nLastBlockSize.store(int(nWritten));
        TracePacket(nPosition, g_abFrame + 9, nWritten);
        const int nResult = ISDN_SendDataAck(true, dwExpected);
        *pExpected = dwExpected + 1;
        return nResult;
    }
    if (dwExpected > 0 && dwNumber == dwExpected - 1) {
        ProtocolPrintf("Warn : last data was received again\n");
        return ISDN_SendDataAck(true, dwExpected - 1);
    }
    ProtocolPrintf("Warn : wrong order of data was received\n");
    return ISDN_SendDataAck(false, dwExpected);
}

int ISDN_ReceiveData() {
    DashedHeading("\n Database Download initiated \n");
    MonitorPrint("\r\n  Now, downloading DB file .. ");
    if (const int nResult = BeginBlockTransfer(); nResult != 0) {
        return nResult;
    }
    g_nPacketNumber = 0;
    // A DATA_NACK for packet 0 asks the system for the first packet.
    if (const int nResult = ISDN_SendDataAck(false, 0); nResult != 0) {
        return nResult;
    }
    while (g_nPacketNumber < g_nPacketCount) {
        if (const int nResult = receive_packet(&g_nPacketNumber); nResult != 0) {
            return nResult;
        }
        AddTransferredBytes();
        ProgressLines();
    }
    if (g_pIsdnDbFile != nullptr && std::fflush(g_pIsdnDbFile) != 0) {
        ProtocolPrintf("ERROR : Writing the DB file failed\n");
        return ERROR_FILE_OPEN;
    }
    MonitorPrint("\r\n   -- Transmission is completed ..");
    if (g_bVerbose) {
        ProtocolPrintf("\n\nDB Up/Downloading completed : %s\n\n", g_strIsdnFileName.c_str());
    }
    return 0;
}

void ISDN_ResetStartTime() { g_bStartTimeTaken = false; }

void ISDN_ReportStartTime() {
    g_tStart = ClockNow();
    g_bStartTimeTaken = true;
    const std::time_t tNow = std::time(nullptr);
    ProtocolPrintf("\n------------------------------------------------\n");
    ProtocolPrintf(GetIsdnToolTraits().szStartTimeFormat, std::ctime(&tNow));
    ProtocolPrintf("\n------------------------------------------------\n");
}

void ISDN_ReportEndTime() {
    if (g_bStartTimeTaken) {
        ISDN_PrintTotalTime(std::chrono::duration<double>(ClockNow() - g_tStart).count());
    }
}

void ISDN_PrintTotalTime(double dSeconds) {
    const std::time_t tNow = std::time(nullptr);
    ProtocolPrintf("\n------------------------------------------------\n");
    ProtocolPrintf("\n Current time is %s", std::ctime(&tNow));
    ProtocolPrintf("\n------------------------------------------------\n");
    ProtocolPrintf("\n-------------------------------------------------\n");
    const long nTotal = long(dSeconds);
    const long nHours = nTotal / 3600;
    const long nMinutes = nTotal % 3600 / 60;
    const long nSeconds = nTotal % 60;
    ProtocolBeginText();
    ProtocolAppendf("%s", GetIsdnToolTraits().szTotalTimeText);
    if (nHours != 0) {
        ProtocolAppendf("%2ld hour(s) ", nHours);
    }
    if (nHours != 0 || nMinutes != 0) {
        ProtocolAppendf("%02ld minute(s) ", nMinutes);
    }
    if (nHours != 0 || nMinutes != 0 || nSeconds != 0) {
        ProtocolAppendf("%02ld second(s)\n", nSeconds);
    }
    ProtocolHandOut(PROTOCOL_KIND_TEXT, nullptr, 0);
    ProtocolPrintf("\n-------------------------------------------------\n\n");
}
