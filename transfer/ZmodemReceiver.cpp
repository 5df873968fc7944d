#include "transfer/ZmodemReceiver.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "links/JobState.h"
#include "links/Model.h"
#include "links/Numbering.h"
#include "links/StatusLog.h"
#include "platform/Format.h"
#include "platform/ProfileKeys.h"
#include "transfer/DbFile.h"
#include "transfer/FastPathChoice.h"
#include "transfer/TransferLinkFactory.h"
#include "transfer/ZmodemText.h"

namespace {

// Receiver phases.
enum : int {
    kWaitZrqinit = 201,
    kWaitZsinit = 202,
    kWaitZfile = 203,
    kWaitZdata = 204,
    kReadData = 207,
    kWaitZeof = 290,
    kWaitZfin = 291,
    kEnded = 292,
};

constexpr int kMaxRetries = 10;
constexpr int kAttentionBufferSize = 120;
constexpr int kFileInfoBufferSize = 1024;
constexpr int kDataBufferSize = 1024;
constexpr std::time_t kZFileTimeShift = 28800;
// Received data is gathered and written in pieces of up to this many bytes.
constexpr size_t kWriteBehindSize = 64 * 1024;

const char* ProtocolLineOf(uint16_t wLinkCode) {
    switch (LinkKindOf(wLinkCode)) {
        case LINK_MODEM:
            return "DB downloading through MODEM";
        case LINK_USB:
            return "DB downloading through USB";
        case LINK_LAN:
            return "DB downloading through LAN";
        case LINK_ISDN:
            return "DB downloading through ISDN";
        case LINK_SERIAL:
            return "DB downloading through SERIAL Port";
        default:
            return nullptr;
    }
}

const char* EndNameOf(int nEnd) {
    switch (nEnd) {
        case GOTCRCE:
            return "ZCRCE";
        case GOTCRCG:
            return "ZCRCG";
        case GOTCRCQ:
            return "ZCRCQ";
        default:
            return "ZCRCW";
    }
}

bool IsSubPacketEnd(int nResult) { return nResult >= GOTCRCE && nResult <= GOTCRCW; }

class CZmodemReceiver {
public:
    explicit CZmodemReceiver(CZmodemSession& session) : m_s(session), m_zs(session.State()) {}

    void Run();

private:
    bool Start();
    int WaitZrqinit();
    int WaitZsinit();
    int WaitZfile();
    int WaitZdata();
    int ReadData();
    int WaitZeof();
    int WaitZfin();
    int ReceiveFileInfo();
    int ReceiveDataSubPacket();
    // The data of good sub-packets waits here and goes to the file in larger pieces: before any
    // ZRPOS, abort or cancel, at the end of a frame other than ZCRCG, at kWriteBehindSize and at
    // the worker's end. Gather writes what waited first when the piece does not follow it.
    bool Gather(uint64_t dwFilePosition, const uint8_t* pBytes, int nCount);
    // False when the file took fewer bytes than were written.
    bool WriteGathered();

    int End(int nResult) {
        m_s.SetResult(nResult);
        return kEnded;
    }
    int Abort() {
        if (!WriteGathered()) {
            return WriteFailed();
        }
        m_s.CancelTransfer();
        return End(-5);
    }
    int WriteFailed() {
        m_s.CancelTransfer();
        return End(-11);
    }
    // The user cancelled: the cancel bytes go out from here, the worker, and the result stays.
    int Cancelled() {
        if (!WriteGathered()) {
            return WriteFailed();
        }
        if (m_s.IsLinkLost()) {
            m_s.ShowStatus("  Disconnected");
            return End(-3);
        }
        m_s.CancelTransfer();
        return kEnded;
    }
    bool LinkLost() {
        if (!m_s.IsLinkLost()) {
            return false;
        }
        m_s.ShowStatus("  Disconnected");
        m_s.SetResult(-3);
        return true;
    }
    // One more error in a row; true when the retries are used up.
    bool CountRetry() {
        ++m_zs.nTotalErrors;
        ++m_zs.nRetry;
        m_s.ShowRetries(m_zs.nRetry, m_zs.nTotalErrors);
        return m_zs.nRetry > kMaxRetries;
    }
    void NewPhase() { m_zs.nRetry = 0; }
    // Only after WriteGathered: the data before the position asked for is in the file.
    void ResendZrpos() {
        m_s.ShowStatusf(" Resend ZRPOS with offset : %d", static_cast<int>(m_zs.lRxFileOffset));
        m_s.ClearRxBuffer();
        m_s.SendZRPOS(m_zs.lRxFileOffset);
    }
    void TraceHeader(const char* szWhat) {
        WriteTraceLinef("  Received Header of %s : %02x %02x %02x %02x", szWhat, m_header[ZP0], m_header[ZP1],
                        m_header[ZP2], m_header[ZP3]);
    }

    CZmodemSession& m_s;
    ZmodemState& m_zs;
    HeaderBytes m_header{};
    uint8_t m_abAttention[kAttentionBufferSize];
    uint8_t m_abFileInfo[kFileInfoBufferSize];
    uint8_t m_abData[kDataBufferSize];
    std::vector<uint8_t> m_gathered;
    uint64_t m_dwGatheredPosition = 0;  // the file position of its first byte
};

bool CZmodemReceiver::Start() {
    if (const char* szProtocol = ProtocolLineOf(m_s.LinkCode())) {
        m_s.ShowText(TransferField::Protocol, szProtocol);
    }
    m_s.SetBlock(g_dwDBFileOffset.load(), m_dwDBSize.load());
    m_zs = ZmodemState();
    m_zs.szFileName = m_s.Path();
    m_s.SetResult(-4);
    // A file that does not open makes the first data write fail (-11).
    if (!g_hDBFile.IsOpen()) {
        g_hDBFile.Open(m_zs.szFileName, CDbFile::Mode::Write);
    }
    if (IsFastPathTaken(m_s.LinkCode(), ProfileModel(), g_strVersion.Get())) {
        m_s.SetResult(m_s.Link().FastDataReceive(m_s) == 0 ? 0 : -3);
        return false;
    }
    return true;
}

int CZmodemReceiver::WaitZrqinit() {
    m_zs.tStart = std::time(nullptr);
    m_s.ShowStatus("  Initialize ZMODEM transmission...");
    NewPhase();
    for (;;) {
        const int nType = m_s.ReadHeader(m_header);
        if (m_s.CancelRequested()) {
            return Cancelled();
        }
        if (nType == ZRQINIT) {
            m_s.ShowStatus("  Received ZRQINIT...");
            m_s.ShowStatus("  Send ZRINIT...");
            m_s.SendZRINIT();
            return kWaitZsinit;
        }
        if (nType == ZABORT) {
            return Abort();
        }
        if (nType < 0) {
            m_s.ShowStatusf("  ZRINIT Timeout[%d]:", m_zs.nRetry);
        } else {
            m_s.ShowStatusf("  Unexpected header in Receive ZRQINIT (bType = %d)...", nType);
        }
        if (LinkLost()) {
            return kEnded;
        }
        if (CountRetry()) {
            return End(-4);
        }
    }
}

int CZmodemReceiver::WaitZsinit() {
    NewPhase();
    for (;;) {
        const int nType = m_s.ReadHeader(m_header);
        if (m_s.CancelRequested()) {
            return Cancelled();
        }
        if (nType == ZSINIT) {
            m_s.ShowStatus("  Received ZSINIT...");
            // The attention string is read past and not kept; its outcome is only shown.
            const int nRead = m_s.ReadSubPacket(m_abAttention, kAttentionBufferSize);
            const char cOutcome = static_cast<char>(nRead & 0xFF);
            const std::string strOutcome = cOutcome != '\0' ? std::string(1, cOutcome) : std::string();
            m_s.ShowStatusf("  '%s' Received Attn (length = %d)...", strOutcome.c_str(), m_zs.nRxCount);
            m_s.ShowStatus("  Send ZACK...");
            m_s.SendZACK(0);
            return kWaitZfile;
        }
        if (nType == ZABORT) {
            return Abort();
        }
        if (nType < 0) {
            m_s.ShowStatusf("  ZRINIT Timeout[%d]:", m_zs.nRetry);
        } else {
            m_s.ShowStatusf("  Unexpected header in Receive ZSINIT (bType = %d)...", nType);
        }
        if (LinkLost()) {
            return kEnded;
        }
        if (CountRetry()) {
            return End(-4);
        }
        m_s.ShowStatus("  Send ZRINIT again...");
        m_s.SendZRINIT();
    }
}

int CZmodemReceiver::WaitZfile() {
    NewPhase();
    for (;;) {
        const int nType = ReceiveFileInfo();
        if (m_s.CancelRequested()) {
            return Cancelled();
        }
        if (nType == ZFILE) {
            m_s.ShowStatus("  Received ZFILE...");
            m_s.ShowFileName(m_zs.szFileName);
            m_zs.dwRxFileSize = m_s.BlockSize();
            m_s.ShowFileSize(m_zs.dwRxFileSize);
            m_s.SetReceivedFileName(m_zs.szFileName);
            ++m_zs.nFiles;
            m_s.SetProgressRange(m_zs.dwRxFileSize);
            m_zs.dwFileSize = m_zs.dwRxFileSize;
            m_zs.lRxFileOffset = 0;
            m_s.ShowStatus("  Send ZRPOS...");
            m_s.ClearRxBuffer();
            m_s.SendZRPOS(0);
            m_s.MarkDataStart();
            NewPhase();
            return kWaitZdata;
        }
        if (nType == ZABORT) {
            return Abort();
        }
        if (nType < 0) {
            m_s.ShowStatusf("  Wrong header or ZRINIT Timeout[%d]:", m_zs.nRetry);
        } else {
            m_s.ShowStatusf("  Unexpected header in Receive ZFILE (bType = %d)...", nType);
        }
        if (LinkLost()) {
            return kEnded;
        }
        if (CountRetry()) {
            return End(-4);
        }
    }
}

int CZmodemReceiver::WaitZdata() {
    // Retries are not reset here: a bad sub-packet comes back to this wait, and the errors in a row
    // count until a good sub-packet has come.
    for (;;) {
        const int nType = m_s.ReadHeader(m_header);
        if (m_s.CancelRequested()) {
            return Cancelled();
        }
        if (nType == ZABORT) {
            return Abort();
        }
        if (nType == ZDATA) {
            const uint32_t dwPosition = GetHeaderPos(m_header);
            m_s.ShowStatusf("  Received ZDATA...[%d]", static_cast<int>(dwPosition));
            if (dwPosition == m_zs.lRxFileOffset) {
                return kReadData;
            }
            TraceHeader("ZDATA");
            if (CountRetry()) {
                return End(-4);
            }
            m_s.ShowStatusf(" ZDATA offset error !! Resend ZRPOS with offset : %d",
                            static_cast<int>(m_zs.lRxFileOffset));
            m_s.ClearRxBuffer();
            m_s.SendZRPOS(m_zs.lRxFileOffset);
            continue;
        }
        m_s.ShowStatus(nType < 0 ? "  TIMEOUT of ZDATA" : "  Bad ZDATA");
        if (CountRetry()) {
            return End(-5);
        }
        if (LinkLost()) {
            return kEnded;
        }
        ResendZrpos();
    }
}

int CZmodemReceiver::ReadData() {
    for (;;) {
        const int nResult = ReceiveDataSubPacket();
        if (m_s.CancelRequested()) {
            return Cancelled();
        }
        if (nResult == kWriteShort) {
            return WriteFailed();
        }
        if (nResult == kSenderCancelled) {
            return Abort();
        }
        if (IsSubPacketEnd(nResult)) {
            int nNext = kReadData;
            if (nResult == GOTCRCE) {
                nNext = kWaitZeof;
            } else if (nResult == GOTCRCQ || nResult == GOTCRCW) {
                m_s.ShowStatus("  Send ZACK...");
                m_s.SendZACK(m_zs.lRxFileOffset);
                nNext = nResult == GOTCRCW ? kWaitZeof : kReadData;
            }
            if (m_zs.nRetry != 0) {
                m_zs.nRetry = 0;
                m_s.ShowRetries(m_zs.nRetry, m_zs.nTotalErrors);
            }
            if (nNext != kReadData) {
                return nNext;
            }
            continue;
        }
        if (!WriteGathered()) {
            return WriteFailed();
        }
        m_s.ClearRxBuffer();
        const int nOffset = static_cast<int>(m_zs.lRxFileOffset);
        switch (nResult) {
            case kGarbage:
                m_s.ShowStatusf("  Invalid Data Sub Packet...%d", nOffset);
                break;
            case kSubPacketTimeout:
                m_s.ShowStatusf("  TIMEOUT Data Sub Packet...%d", nOffset);
                break;
            case kBadCrc:
                m_s.ShowStatusf("  Bad CRC of Data Sub Packet...%d", nOffset);
                break;
            default:
                m_s.ShowStatusf("  Unknown Error of Sub Packet(nZcrc = %d)...%d", nResult, nOffset);
                break;
        }
        if (LinkLost()) {
            return kEnded;
        }
        if (CountRetry()) {
            return End(-4);
        }
        ResendZrpos();
        return kWaitZdata;
    }
}

int CZmodemReceiver::WaitZeof() {
    NewPhase();
    for (;;) {
        const int nType = m_s.ReadHeader(m_header);
        if (m_s.CancelRequested()) {
            return Cancelled();
        }
        if (nType == ZABORT) {
            return Abort();
        }
        if (nType == ZEOF) {
            m_s.ShowStatusf("  Received ZEOF with (%d)", static_cast<int>(GetHeaderPos(m_header)));
            WriteTraceLinef("  lRxFileOffset = %d, m_dwDBSize = %d", static_cast<int>(m_zs.lRxFileOffset),
                            static_cast<int>(m_s.BlockSize()));
            if (m_zs.lRxFileOffset != m_s.BlockSize()) {
                // The block ended short: its rest in the file keeps old bytes, so the transfer fails.
                m_s.ShowStatus("  Bad filesize...");
                TraceHeader("ZEOF");
                return Abort();
            }
            m_s.ShowStatus("  Send final ZRINIT");
            m_s.SendZRINIT();
            return kWaitZfin;
        }
        if (nType < 0) {
            m_s.ShowStatusf("  ZRINIT Timeout[%d]:", m_zs.nRetry);
        } else {
            m_s.ShowStatus("  Unexpected header...(not ZEOF)");
        }
        if (LinkLost()) {
            return kEnded;
        }
        if (CountRetry()) {
            return End(-5);
        }
    }
}

int CZmodemReceiver::WaitZfin() {
    NewPhase();
    for (;;) {
        const int nType = m_s.ReadHeader(m_header);
        if (m_s.CancelRequested()) {
            return Cancelled();
        }
        if (nType == ZABORT) {
            return Abort();
        }
        if (nType == ZFIN) {
            m_s.ShowStatus("  Received ZFIN...");
            m_s.ClearRxBuffer();
            m_s.ShowStatus("  Send ZFIN...");
            m_s.SendZFIN();
            m_s.SetPhase(kEnded);
            g_hDBFile.SetTimes(m_zs.tRxFileTime);
            m_s.ClearRxBuffer();
            m_s.ShowStatus("  End of Receive ZMODEM Session...");
            // The closing "OO" of the sender is not waited for.
            return End(0);
        }
        if (nType < 0) {
            m_s.ShowStatusf("  Receive ZFIN Timeout[%d]:", m_zs.nRetry);
        } else {
            m_s.ShowStatus("  Unexpected header...(not ZFIN)");
        }
        if (LinkLost()) {
            return kEnded;
        }
        if (CountRetry()) {
            return End(-5);
        }
        m_s.ShowStatus("  Send final ZRINIT again");
        m_s.SendZRINIT();
    }
}

int CZmodemReceiver::ReceiveFileInfo() {
    const int nType = m_s.ReadHeader(m_header);
    m_s.ShowStatusf("  ZFILE infomation %02x %02x %02x %02x...", m_header[ZP0], m_header[ZP1], m_header[ZP2],
                    m_header[ZP3]);
    if (nType != ZFILE) {
        return nType;
    }
    if (!IsSubPacketEnd(m_s.ReadSubPacket(m_abFileInfo, kFileInfoBufferSize))) {
        return -1;
    }
    // The name up to the first NUL, then the information text up to the next NUL, both within the
    // bytes received.
    const char* pInfo = reinterpret_cast<const char*>(m_abFileInfo);
    const size_t nCount = static_cast<size_t>(m_zs.nRxCount);
    const size_t nNameEnd = std::find(pInfo, pInfo + nCount, '\0') - pInfo;
    const std::string strName(pInfo, nNameEnd);
    std::string strText;
    if (nNameEnd < nCount) {
        const char* pText = pInfo + nNameEnd + 1;
        strText.assign(pText, std::find(pText, pInfo + nCount, '\0'));
    }
    m_zs.szZFileName = strName.substr(0, kMaxZFileName);

    // "<size in decimal> <time in octal> ...": both blanks must be there.
    const size_t nFirstBlank = strText.find(' ');
    if (nFirstBlank == std::string::npos) {
        return -1;
    }
    const size_t nSecondBlank = strText.find(' ', nFirstBlank + 1);
    if (nSecondBlank == std::string::npos) {
        return -1;
    }
    m_zs.dwRxFileSize = static_cast<uint32_t>(std::strtoul(strText.c_str(), nullptr, 10));
    m_zs.tRxFileTime = static_cast<std::time_t>(OctalToInt(strText.c_str() + nFirstBlank + 1)) + kZFileTimeShift;
    return ZFILE;
}

int CZmodemReceiver::ReceiveDataSubPacket() {
    const int nResult = m_s.ReadSubPacket(m_abData, kDataBufferSize);
    if (!IsSubPacketEnd(nResult)) {
        return nResult;
    }
    const int nCount = m_zs.nRxCount;
    if (nCount > 0) {
        const uint64_t dwFilePosition = static_cast<uint64_t>(m_s.BlockOffset()) + m_zs.lRxFileOffset;
        WriteTraceLine(PieceTraceLine(dwFilePosition, m_abData, nCount));
        // Nothing lands past the block: data beyond its end fails the transfer.
        const uint32_t dwRoom = m_s.BlockSize() - std::min(m_zs.lRxFileOffset, m_s.BlockSize());
        const int nToWrite = static_cast<int>(std::min<uint32_t>(static_cast<uint32_t>(nCount), dwRoom));
        if (nToWrite < nCount) {
            WriteTraceLinef("  %d bytes past the end of the block", nCount - nToWrite);
        }
        if (!Gather(dwFilePosition, m_abData, nToWrite)) {
            return kWriteShort;
        }
        if (nToWrite < nCount) {
            WriteGathered();  // what fits in the block stays
            return kWriteShort;
        }
    }
    if ((nResult != GOTCRCG || m_gathered.size() >= kWriteBehindSize) && !WriteGathered()) {
        return kWriteShort;
    }
    m_zs.lRxFileOffset += static_cast<uint32_t>(nCount);
    m_zs.dwBytes += static_cast<uint32_t>(nCount);
    m_zs.dwTotalBytes += static_cast<uint32_t>(nCount);
    g_dwCurrentBytes.store(m_zs.lRxFileOffset);
    ++m_zs.nSubPacket;

    m_s.ShowCps();
    m_s.ShowSubPacketLength(nCount);
    m_s.ShowTried(m_zs.dwBytes);
    m_s.ShowTransmitted(m_zs.lRxFileOffset);
    // "  Sub Packet #%d received (%s) : %d(size:%d)...", built without printf: one line per sub-packet.
    std::string strLine = "  Sub Packet #";
    AppendDecimal(strLine, m_zs.nSubPacket);
    strLine += " received (";
    strLine += EndNameOf(nResult);
    strLine += ") : ";
    AppendDecimal(strLine, static_cast<int>(m_zs.lRxFileOffset) - nCount);
    strLine += "(size:";
    AppendDecimal(strLine, nCount);
    strLine += ")...";
    m_s.ShowStatus(strLine);
    return nResult;
}

bool CZmodemReceiver::Gather(uint64_t dwFilePosition, const uint8_t* pBytes, int nCount) {
    if (!m_gathered.empty() && dwFilePosition != m_dwGatheredPosition + m_gathered.size() && !WriteGathered()) {
        return false;
    }
    if (m_gathered.empty()) {
        m_gathered.reserve(kWriteBehindSize + kDataBufferSize);
        m_dwGatheredPosition = dwFilePosition;
    }
    m_gathered.insert(m_gathered.end(), pBytes, pBytes + nCount);
    return true;
}

bool CZmodemReceiver::WriteGathered() {
    if (m_gathered.empty()) {
        return true;
    }
    const int nCount = static_cast<int>(m_gathered.size());
    const bool bWhole = g_hDBFile.WriteAt(m_dwGatheredPosition, m_gathered.data(), nCount) == nCount;
    m_gathered.clear();
    return bWhole;
}

void CZmodemReceiver::Run() {
    int nPhase = Start() ? kWaitZrqinit : kEnded;
    while (nPhase != kEnded) {
        m_s.SetPhase(nPhase);
        switch (nPhase) {
            case kWaitZrqinit:
                nPhase = WaitZrqinit();
                break;
            case kWaitZsinit:
                nPhase = WaitZsinit();
                break;
            case kWaitZfile:
                nPhase = WaitZfile();
                break;
            case kWaitZdata:
                nPhase = WaitZdata();
                break;
            case kReadData:
                nPhase = ReadData();
                break;
            case kWaitZeof:
                nPhase = WaitZeof();
                break;
            case kWaitZfin:
                nPhase = WaitZfin();
                break;
            default:
                nPhase = kEnded;
                break;
        }
    }
    // The ways out that leave data gathered (retries used up, a lost link) write it here, before
    // the file closes.
    if (!WriteGathered() && m_s.Result() == 0) {
        m_s.SetResult(-11);
    }
    m_s.SetPhase(kEnded);
}

}  // namespace

int ZmodemReceiveThread(CZmodemSession& session) {
    CZmodemReceiver receiver(session);
    receiver.Run();
    g_hDBFile.Close();
    session.MarkEnd();
    return 0;
}
