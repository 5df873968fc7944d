#include "transfer/ZmodemSender.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "links/JobState.h"
#include "links/Model.h"
#include "links/Numbering.h"
#include "links/StatusLog.h"
#include "platform/ProfileKeys.h"
#include "transfer/DbFile.h"
#include "transfer/FastPathChoice.h"
#include "transfer/SenderPacing.h"
#include "transfer/TransferLinkFactory.h"

namespace {

// Sender phases.
enum : int {
    kWaitZrinit = 102,
    kWaitZsinitAck = 104,
    kWaitZfileZrpos = 105,
    kData = 106,
    kFinalWait = 190,
    kZfinSent = 191,
    kEnded = 0,  // the worker ends (the result tells how)
};

constexpr int kMaxRetries = 10;
constexpr int kMaxZcrcqTimeouts = 10;
// Headers other than the awaited ones that a wait passes over before it gives up, so that a
// receiver repeating one header for ever cannot hold the wait.
constexpr int kMaxHeadersPassedOver = 10;
constexpr Milliseconds kResendPause{10};

const char* LinkNameOf(uint16_t wLinkCode) {
    switch (LinkKindOf(wLinkCode)) {
        case LINK_SERIAL:
            return "SERIAL Port";
        case LINK_ISDN:
            return "ISDN";
        case LINK_LAN:
            return "LAN";
        case LINK_USB:
            return "USB";
        case LINK_MODEM:
            return "MODEM";
        default:
            return nullptr;
    }
}

// The length of the file at strPath; nothing when it cannot be told.
std::optional<uint64_t> FileLengthOf(const std::string& strPath) {
    std::error_code error;
    const uintmax_t nLength = std::filesystem::file_size(strPath, error);
    if (error) {
        return std::nullopt;
    }
    return static_cast<uint64_t>(nLength);
}

// An image's length as the transfer counts it; 0 (nothing to send) when it cannot be told.
uint32_t ImageLengthOf(const std::string& strPath) {
    const std::optional<uint64_t> length = FileLengthOf(strPath);
    return !length || *length > UINT32_MAX ? 0 : static_cast<uint32_t>(*length);
}

class CZmodemSender {
public:
    CZmodemSender(CZmodemSession& session, const ZmodemSenderTraits& traits)
        : m_s(session), m_zs(session.State()), m_traits(traits) {}

    void Run();

private:
    bool Start();
    // The file reaches the end of the job's block; otherwise shows how much of it the file holds.
    bool FileHoldsBlock();
    int WaitZrinit();
    int WaitZsinitAck();
    int WaitZfileZrpos();
    int StartData(uint32_t dwPosition);
    int DataLoop();
    int WaitAfterZcrcq();
    int BackChannelCheck();
    int FinalWait();
    // Reads the receiver's answer to our ZFIN; false when none came.
    bool AwaitZfin();
    int CloseSession(bool bSkipped);

    int GiveUp() {
        m_s.SetResult(m_traits.nGiveUpResult);
        return kEnded;
    }
    int Disconnected() {
        m_s.ShowStatus("  Disconnected");
        m_s.SetResult(-3);
        return kEnded;
    }
    // The user cancelled: the cancel bytes go out from here, the worker, and the result stays.
    int Cancelled() {
        if (m_s.IsLinkLost()) {
            return Disconnected();
        }
        m_s.CancelTransfer();
        return kEnded;
    }
    int ReadFailed() {
        m_s.ShowStatus("  File read error...");
        m_s.CancelTransfer();
        return GiveUp();
    }
    // One more error in a row; true when the retries are used up.
    bool CountRetry() {
        ++m_zs.nTotalErrors;
        ++m_zs.nRetry;
        m_s.ShowRetries(m_zs.nRetry, m_zs.nTotalErrors);
        return m_zs.nRetry > kMaxRetries;
    }
    void TracePacing() {
        WriteTraceLinef("nPacketDelay = %d msec, nCountOfSendingZCRCQ = %d", m_pacing.nPacketDelay,
                        m_pacing.nCountOfSendingZCRCQ);
    }
    void Adapted(bool bAdapted) {
        if (bAdapted) {
            TracePacing();
            m_nSubPackets = 0;
        }
    }
    // A position the receiver asks for, kept inside the block.
    uint32_t InBlock(uint32_t dwPosition) const { return std::min(dwPosition, m_s.BlockSize()); }
    void ShowFrame(const char* szPrefix, int nType) {
        m_s.ShowStatusf("%s%d : %02x %02x %02x %02x...", szPrefix, nType, m_header[ZP0], m_header[ZP1],
                        m_header[ZP2], m_header[ZP3]);
    }
    // A handshake wait read another header than the awaited one and ZABORT, or none (nType < 0):
    // shows it as a bad frame, as the traits say. False when the link has gone.
    bool ShowMiss(const char* szPrefix, int nType) {
        const bool bTimedOut = nType < 0;
        if ((bTimedOut || m_traits.bEveryMissShown) && m_s.IsLinkLost()) {
            return false;
        }
        if (!bTimedOut || m_traits.bEveryMissShown) {
            ShowFrame(szPrefix, nType);
        }
        return true;
    }

    // A trace line of the tool's texts; none when the tool has no such text.
    static void Trace(const char* szFormat, int nValue = 0) {
        if (szFormat != nullptr) {
            WriteTraceLinef(szFormat, nValue);
        }
    }
    // The millisecond field of the clock's time.
    static int MillisecondField() {
        const auto ms = std::chrono::duration_cast<Milliseconds>(ClockNow().time_since_epoch()).count();
        return static_cast<int>(ms % 1000);
    }
    // The milliseconds from the last sub-packet of the data loop to its answer, from the two
    // readings' millisecond fields alone (so within one second).
    int AnswerMilliseconds() const { return (MillisecondField() - m_nSentMillisecond + 1000) % 1000; }

    CZmodemSession& m_s;
    ZmodemState& m_zs;
    const ZmodemSenderTraits& m_traits;
    const SenderDataTexts& m_texts = m_traits.texts;
    int m_nSentMillisecond = 0;
    SenderPacing m_pacing;
    HeaderBytes m_header{};
    unsigned m_nSubPackets = 0;  // data-loop sub-packets since the loop began or the last adaptation
};

bool CZmodemSender::Start() {
    if (m_traits.bWholeFile) {
        MonitorPrint("START OF ZMODEM SENDING");
    }
    if (const char* szLink = LinkNameOf(m_s.LinkCode())) {
        m_s.ShowText(TransferField::Protocol, std::string(m_traits.szProtocolPrefix) + szLink);
    }
    const std::optional<Model> model = ProfileModel();
    // The whole image goes from its first byte, or the job's block.
    const uint32_t dwBlockSize = m_traits.bWholeFile ? ImageLengthOf(m_s.Path()) : m_dwDBSize.load();
    m_s.SetBlock(m_traits.bWholeFile ? 0 : g_dwDBFileOffset.load(), dwBlockSize);
    m_s.SetEndAtShortRead(m_traits.bWholeFile);
    m_s.SetOutput(m_traits.output);

    m_zs = ZmodemState();
    m_zs.bWantCrc32 = true;
    m_zs.nNulls = 10;
    m_zs.nFiles = 1;
    m_zs.nZFilesLeft = 1;
    m_zs.dwZBytesLeft = dwBlockSize;
    m_zs.dwZFileSize = dwBlockSize;
    m_zs.dwFileSize = dwBlockSize;
    m_zs.szZFileName = m_s.Path();
    m_zs.tStart = std::time(nullptr);
    m_s.SetResult(-4);

    // The pacing is chosen once the state is fresh, so the sub-packet length it sets stays.
    const int nBaudIndex = g_nBaudIndex.load();
    const int nBaudRate = nBaudIndex >= 0 && nBaudIndex < kBaudRateCount ? g_anBaudRate[nBaudIndex] : 0;
    m_pacing = ChooseSenderPacing(m_traits, model, m_s.LinkCode(), ReadProfileInt(kProfBaudRate), nBaudRate);
    m_zs.nSubPacketLength = m_pacing.nSubPacketLength;
    if (m_pacing.bTraceChoice) {
        TracePacing();
    }

    if (!g_hDBFile.IsOpen()) {
        g_hDBFile.Open(m_s.Path(), CDbFile::Mode::Read);
    }
    // An image that cannot be opened, or holds nothing, is not sent.
    const bool bNothingToSend = !g_hDBFile.IsOpen() || (m_traits.bWholeFile && dwBlockSize == 0);
    if (bNothingToSend && m_traits.bImageCheckFirst) {
        return false;
    }
    m_s.ShowStatus("  Initialize ZMODEM transmission...");
    m_s.ShowFileName(m_s.Path());
    m_s.ShowFileSize(dwBlockSize);
    m_s.SetProgressRange(dwBlockSize);
    if (bNothingToSend) {
        m_s.ShowStatus("  Cannot open the file...");
        return false;
    }

    const bool bFastPath = IsFastPathTaken(m_s.LinkCode(), model, g_strVersion.Get());
    if (!m_traits.bWholeFile && !FileHoldsBlock()) {
        // The system must never take part of a database: nothing of the block goes out. A ZMODEM
        // receiver has started its side already and is told by the cancel.
        if (!bFastPath) {
            m_s.CancelTransfer();
        }
        return false;
    }
    if (bFastPath) {
        m_s.SetResult(m_s.Link().FastDataSend(m_s) == 0 ? 0 : -3);
        return false;
    }
    return true;
}

bool CZmodemSender::FileHoldsBlock() {
    const uint64_t qwBlockEnd = static_cast<uint64_t>(m_s.BlockOffset()) + m_s.BlockSize();
    const std::optional<uint64_t> length = FileLengthOf(m_s.Path());
    if (length && *length >= qwBlockEnd) {
        return true;
    }
    const uint64_t qwHeld = length ? std::min(*length, qwBlockEnd) - std::min<uint64_t>(*length, m_s.BlockOffset()) : 0;
    m_s.ShowStatusf("  The file holds %llu of the block's %u bytes...", static_cast<unsigned long long>(qwHeld),
                    m_s.BlockSize());
    return false;
}

int CZmodemSender::WaitZrinit() {
    m_s.SendZRQINIT();
    m_s.ShowStatus("  Sending ZRQINIT...");
    for (;;) {
        const int nType = m_s.ReadHeader(m_header);
        if (m_s.CancelRequested()) {
            return Cancelled();
        }
        if (nType == ZRINIT) {
            m_zs.nRxFlags = m_header[ZF0];
            m_zs.nRxBufLen = m_header[ZP0] | m_header[ZP1] << 8;
            m_zs.bVarHeaders = (m_header[ZF1] & CANVHDR) != 0;
            m_zs.bUseCrc32 = m_zs.bWantCrc32 && (m_header[ZF0] & CANFC32) != 0;
            m_zs.bEscapeCtl = m_zs.bEscapeCtl || (m_header[ZF0] & ESCCTL) != 0;
            m_s.ShowStatus("  Sending ZSINIT...");
            m_s.ClearRxBuffer();
            m_s.SendZSINIT();
            return kWaitZsinitAck;
        }
        if (nType == ZABORT) {
            m_s.SetResult(m_traits.nGiveUpResult);
            m_s.CancelTransfer();
            return kEnded;
        }
        if (nType < 0) {
            m_s.ShowStatusf("  ZRINIT Timeout[%d]:", m_zs.nRetry);
            if (m_s.IsLinkLost()) {
                return Disconnected();
            }
        } else {
            m_s.ShowStatus("  Bad ZRINIT...");
            ShowFrame("  Frame Type ", nType);
        }
        if (CountRetry()) {
            return kEnded;  // no usable ZRINIT: the preset -4 stays
        }
        m_s.SendZRQINIT();
        m_s.ShowStatus("  Resending ZRQINIT...");
    }
}

int CZmodemSender::WaitZsinitAck() {
    m_zs.nRetry = 0;
    m_s.ShowRetries(m_zs.nRetry, m_zs.nTotalErrors);
    for (;;) {
        const int nType = m_s.ReadHeader(m_header);
        if (m_s.CancelRequested()) {
            return Cancelled();
        }
        if (nType == ZACK) {
            m_s.ShowStatus("  Receved ZACK...");
            m_s.SendZFILE(m_zs.szZFileName);
            m_s.ShowStatus("  Send ZFILE...");
            m_zs.nRetry = 0;
            m_s.ShowRetries(m_zs.nRetry, m_zs.nTotalErrors);
            return kWaitZfileZrpos;
        }
        if (nType == ZABORT) {
            m_s.SetResult(m_traits.nGiveUpResult);
            m_s.CancelTransfer();
            return kEnded;
        }
        if (!ShowMiss("  Bad ZACK -- Frame Type ", nType)) {
            return Disconnected();
        }
        if (CountRetry()) {
            return GiveUp();
        }
        m_s.ClearRxBuffer();
        m_s.ClearTxBuffer();
        if (m_traits.bTraceTxBufferCleared) {
            WriteTraceLine("TxBuffer is cleared.");
        }
        m_s.ShowStatus("  Sending ZSINIT...");
        m_s.SendZSINIT();
    }
}

int CZmodemSender::WaitZfileZrpos() {
    // As in the ZACK wait, every miss (a time-out, or another header) counts a retry and sends
    // ZFILE again, until the retries are used up.
    for (;;) {
        const int nType = m_s.ReadHeader(m_header);
        if (m_s.CancelRequested()) {
            return Cancelled();
        }
        if (nType == ZRPOS) {
            return StartData(GetHeaderPos(m_header));
        }
        if (nType == ZABORT) {
            m_s.SetResult(m_traits.nGiveUpResult);
            m_s.CancelTransfer();
            return kEnded;
        }
        if (!ShowMiss("  Bad ZRPOS -- Frame Type ", nType)) {
            return Disconnected();
        }
        if (CountRetry()) {
            return GiveUp();
        }
        m_s.SendZFILE(m_zs.szZFileName);
        m_s.ShowStatus("  Send ZFILE...");
    }
}

int CZmodemSender::StartData(uint32_t dwPosition) {
    m_zs.lTxFileOffset = InBlock(dwPosition);
    m_s.MarkDataStart();
    m_s.SendZDATA(m_zs.lTxFileOffset);
    Trace(m_texts.szFirstPacketTrace);
    const int nSent = m_s.SendDataSubPacket(ZCRCG);
    if (nSent == CZmodemSession::kReadFailed) {
        return ReadFailed();
    }
    m_s.ClearRxBuffer();
    m_nSubPackets = 0;
    return nSent == CZmodemSession::kLastPiece ? kFinalWait : kData;
}

int CZmodemSender::DataLoop() {
    for (;;) {
        if (m_s.CancelRequested()) {
            return Cancelled();
        }
        if (m_s.IsLinkLost()) {
            return Disconnected();
        }
        ++m_nSubPackets;
        const int nEnd = m_nSubPackets % static_cast<unsigned>(std::max(m_pacing.nCountOfSendingZCRCQ, 1)) == 0
                             ? ZCRCQ
                             : ZCRCG;
        m_s.Link().BeforeDataSubPacket();
        WriteTraceLine("SendDataSubPacket(NEXT) is called.");
        const int nSent = m_s.SendDataSubPacket(nEnd);
        if (nSent == CZmodemSession::kReadFailed) {
            return ReadFailed();
        }
        if (nSent == CZmodemSession::kLastPiece) {
            return kFinalWait;
        }
        m_nSentMillisecond = MillisecondField();
        if (m_pacing.nPacketDelay > 0) {
            m_s.PauseUnlessCancelled(Milliseconds(m_pacing.nPacketDelay));
        }
        const int nNext = nEnd == ZCRCQ ? WaitAfterZcrcq() : BackChannelCheck();
        if (nNext != kData) {
            return nNext;
        }
    }
}

int CZmodemSender::WaitAfterZcrcq() {
    int nTimeouts = 0;
    int nPassedOver = 0;
    for (;;) {
        const int nType = m_s.ReadHeader(m_header);
        if (m_s.CancelRequested()) {
            return Cancelled();
        }
        switch (nType) {
            case ZRPOS:
                m_s.ClearRxBuffer();
                m_zs.lTxFileOffset = InBlock(GetHeaderPos(m_header));
                m_s.ShowStatusf(m_texts.szZcrcqRetryAt, static_cast<long>(m_zs.lTxFileOffset));
                if (CountRetry()) {
                    return GiveUp();
                }
                m_s.SendZDATA(m_zs.lTxFileOffset);
                if (nTimeouts == 0) {
                    Adapted(SlowDown(m_pacing));
                }
                return BackChannelCheck();
            case ZACK:
                m_s.ClearRxBuffer();
                Trace(m_texts.szZcrcqAckTrace, AnswerMilliseconds());
                if (nTimeouts == 0) {
                    Adapted(SpeedUp(m_pacing));
                }
                return BackChannelCheck();
            case ZABORT:
                m_s.SendZABORT();
                m_s.ClearRxBuffer();
                m_s.ShowStatus(m_texts.szZcrcqAbort);
                return GiveUp();
            default:
                break;
        }
        if (nType >= 0) {
            m_s.ClearRxBuffer();
            m_s.ShowStatusf("  Unexpected Header (%d)...", nType);
            if (++nPassedOver > kMaxHeadersPassedOver) {
                return GiveUp();
            }
            continue;
        }
        if (m_s.IsLinkLost()) {
            return Disconnected();
        }
        ++nTimeouts;
        m_s.ShowStatusf(m_texts.szZcrcqTimeout, nTimeouts);
        if (nTimeouts > kMaxZcrcqTimeouts) {
            return GiveUp();
        }
        if (nTimeouts == 1) {
            Adapted(SlowDown(m_pacing));
        }
        // Send the unanswered sub-packet again.
        const uint32_t dwLength = static_cast<uint32_t>(m_zs.nSubPacketLength);
        m_zs.lTxFileOffset = m_zs.lTxFileOffset > dwLength ? m_zs.lTxFileOffset - dwLength : 0;
        m_s.ShowStatusf(m_texts.szZcrcqTimeoutRetryAt, static_cast<long>(m_zs.lTxFileOffset));
        if (CountRetry()) {
            return GiveUp();
        }
        Trace(m_texts.szZcrcqRetryTrace, m_zs.nRetry);
        m_s.SendZDATA(m_zs.lTxFileOffset);
        ClockSleep(kResendPause);
        if (m_s.SendDataSubPacket(ZCRCQ) == CZmodemSession::kReadFailed) {
            return ReadFailed();
        }
    }
}

int CZmodemSender::BackChannelCheck() {
    m_s.ShowEstimatedTime();
    if (m_s.LinkWaitInput() <= 0) {
        m_zs.nRetry = 0;
        return kData;
    }
    const int nType = m_s.ReadHeader(m_header);
    if (m_s.CancelRequested()) {
        return Cancelled();
    }
    switch (nType) {
        case ZACK:
            m_s.ShowStatus(m_texts.szCheckAck);
            Trace(m_texts.szCheckAckTrace, AnswerMilliseconds());
            m_s.ClearRxBuffer();
            Adapted(SpeedUp(m_pacing));
            break;
        case ZRPOS:
            m_zs.lTxFileOffset = InBlock(GetHeaderPos(m_header));
            m_s.ShowStatusf(m_texts.szCheckRetryAt, static_cast<long>(m_zs.lTxFileOffset));
            if (CountRetry()) {
                return GiveUp();
            }
            m_s.ClearRxBuffer();
            m_s.SendZDATA(m_zs.lTxFileOffset);
            Adapted(SlowDown(m_pacing));
            break;
        case ZABORT:
            m_s.ShowStatus(m_texts.szCheckAbort);
            return GiveUp();
        default:
            m_s.ShowStatusf(m_texts.szCheckBadFrame, nType);
            break;
    }
    return kData;
}

int CZmodemSender::FinalWait() {
    // A lost ZEOF, or a lost answer to it, leaves both sides waiting: each time-out sends ZEOF
    // again and counts a retry, from 0 at the wait's start. Other headers are passed over, up to
    // a bound of their own.
    m_zs.nRetry = 0;
    int nPassedOver = 0;
    for (;;) {
        const int nType = m_s.ReadHeader(m_header);
        if (m_s.CancelRequested()) {
            return Cancelled();
        }
        switch (nType) {
            case ZRINIT:
                m_s.ShowStatus("  Received final ZRINIT...");
                return CloseSession(false);
            case ZSKIP:
                m_s.ShowStatus("  Received ZSKIP...");
                return CloseSession(true);
            case ZRPOS:
                m_s.ShowStatus("  Rewind data packet...");
                return StartData(GetHeaderPos(m_header));
            case ZABORT:
                m_s.SetResult(m_traits.nGiveUpResult);
                m_s.CancelTransfer();
                return kEnded;
            default:
                break;
        }
        if (nType >= 0) {
            m_s.ShowStatusf("  Unexpected Header (%d)...", nType);
            if (++nPassedOver > kMaxHeadersPassedOver) {
                return GiveUp();
            }
            continue;
        }
        if (m_s.IsLinkLost()) {
            return Disconnected();
        }
        m_s.ShowStatusf("  ZRINIT Timeout[%d]:", m_zs.nRetry);
        if (CountRetry()) {
            return GiveUp();
        }
        m_s.SendZEOF(m_zs.lTxFileOffset);
        m_s.ShowStatus("  Send ZEOF...");
    }
}

bool CZmodemSender::AwaitZfin() {
    // The receiver may still repeat an earlier answer (a second ZRINIT for a ZEOF that came twice)
    // before our ZFIN reaches it: such headers are passed over. "OO" must not go out ahead of the
    // receiver's ZFIN, for a receiver purges its input after its ZFIN and then waits for "OO".
    for (int nPassedOver = 0;; ++nPassedOver) {
        const int nType = m_s.ReadHeader(m_header);
        if (nType == ZFIN) {
            return true;
        }
        if (nType < 0 || nPassedOver == kMaxHeadersPassedOver) {
            return false;
        }
        WriteTraceLinef("  Header %d passed over while waiting for ZFIN", nType);
    }
}

int CZmodemSender::CloseSession(bool bSkipped) {
    m_s.ShowStatus("  Send ZFIN...");
    m_s.SendZFIN();
    m_s.SetPhase(kZfinSent);
    m_s.ShowStatus(AwaitZfin() ? "  Received ZFIN..." : "  Received Non ZFIN...");
    const uint8_t abOverAndOut[2] = {'O', 'O'};
    m_s.LinkWrite(abOverAndOut, 2);
    m_s.ShowStatus("  Send OO(over and out)...");
    m_s.ClearRxBuffer();
    m_s.ShowStatus("  End of Send ZMODEM Session...");
    // A receiver that skipped the file has not taken the block.
    m_s.SetResult(bSkipped ? m_traits.nGiveUpResult : 0);
    return kEnded;
}

void CZmodemSender::Run() {
    int nPhase = Start() ? kWaitZrinit : kEnded;
    while (nPhase != kEnded) {
        m_s.SetPhase(nPhase);
        switch (nPhase) {
            case kWaitZrinit:
                nPhase = WaitZrinit();
                break;
            case kWaitZsinitAck:
                nPhase = WaitZsinitAck();
                break;
            case kWaitZfileZrpos:
                nPhase = WaitZfileZrpos();
                break;
            case kData:
                nPhase = DataLoop();
                break;
            case kFinalWait:
                nPhase = FinalWait();
                break;
            default:
                nPhase = kEnded;
                break;
        }
    }
}

}  // namespace

int ZmodemSendThread(CZmodemSession& session) {
    const ZmodemSenderTraits& traits = GetSenderTraits();
    CZmodemSender sender(session, traits);
    sender.Run();
    if (traits.bLogWaitCount) {
        MonitorPrintf("WaitCount in readline() is %d", g_nWaitCount.load());
    }
    g_hDBFile.Close();
    session.MarkEnd();
    return 0;
}
