// CZmodemSession: one file transfer's engine. It owns the transfer's state, reads and writes the
// link through its CTransferLink (with an input buffer of its own, so bytes move in bulk while the
// protocol reads them one at a time), builds and parses ZMODEM frames, and reports to the
// "File Transferring" window through the front end. A worker thread (sender or receiver) drives it;
// a cancel from the window only raises a flag that the worker acts on, so the link has one writer.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Event.h"
#include "platform/FrontEnd.h"
#include "transfer/TransferLink.h"
#include "transfer/ZmodemDefs.h"
#include "transfer/ZmodemState.h"

// The longest data sub-packet any pacing choice sends.
inline constexpr int kMaxSubPacketLength = 1024;
// Room for the longest frame: a sub-packet whose every data and CRC byte is escaped, and its end.
inline constexpr int kTxBufferSize = 2 * kMaxSubPacketLength + 64;
// The longest name part that goes into a ZFILE.
inline constexpr int kMaxZFileName = 255;
// The interval of a timed byte read's polls.
inline constexpr Milliseconds kBytePollInterval{5};
// The highest poll a timed byte read has reached (0 for a byte that was there at the first look,
// the link's last poll index for a read that timed out), over all reads of the process.
extern std::atomic<int> g_nWaitCount;

// Which detail lines the session writes to the trace file, and what it shows the user, where the
// two tools differ.
struct SessionOutput {
    bool bEveryPiece = true;       // "> Curr[...]" with the head of every piece the sender reads
    bool bLastPieceBytes = false;  // "Last sent %d bytes :" with every byte of the sender's last piece
    bool bRetryCount = true;       // "Retry Count = %s" at every tenth retry in a row
    bool bClearedInput = true;     // "%d bytes was read and removed in ClearRxBuffer"
    bool bBusyWhileCancelling = false;  // the wait cursor while the cancel bytes go out
};

class CZmodemSession {
public:
    enum : int { kModeReceive = 0, kModeSend = 2 };

    CZmodemSession(CTransferLink& link, uint16_t wLinkCode, int nMode, std::string strPath);
    CZmodemSession(const CZmodemSession&) = delete;
    CZmodemSession& operator=(const CZmodemSession&) = delete;

    // ---- The transfer as a whole -------------------------------------------------------------
    uint16_t LinkCode() const { return m_wLinkCode; }
    int Mode() const { return m_nMode; }
    const std::string& Path() const { return m_strPath; }
    ZmodemState& State() { return m_zs; }
    int Phase() const { return m_nPhase; }
    void SetPhase(int nPhase) { m_nPhase = nPhase; }
    int Result() const { return m_nResult.load(); }
    void SetResult(int nResult) { m_nResult.store(nResult); }
    // The block that moves: dwSize bytes from dwOffset of the file.
    void SetBlock(uint32_t dwOffset, uint32_t dwSize);
    uint32_t BlockOffset() const { return m_dwBlockOffset; }
    uint32_t BlockSize() const { return m_dwBlockSize; }
    // The sender's last piece is the first short read of the file (a whole image), not the piece
    // that reaches the block's size.
    void SetEndAtShortRead(bool bEndAtShortRead) { m_bEndAtShortRead = bEndAtShortRead; }
    void SetOutput(const SessionOutput& traces) { m_output = traces; }
    // Notes the start of the data phase (base of the CPS and estimated-time figures).
    void MarkDataStart();
    void MarkEnd();
    std::time_t StartTime() const { return m_tStart; }
    std::time_t EndTime() const { return m_tEnd; }
    int Cps() const { return m_nCps; }
    // Receiver: the local path of the file the data went to, once ZFILE was accepted.
    const std::string& ReceivedFileName() const { return m_szFileName; }
    void SetReceivedFileName(const std::string& strName) { m_szFileName = strName; }

    // Any thread: asks the worker to stop. The worker sends the cancel bytes itself.
    void RequestCancel();
    bool CancelRequested() const { return m_bCancel.load(std::memory_order_relaxed); }
    // Waits at most timeout, ending early on a cancel; true when cancelled.
    bool PauseUnlessCancelled(Milliseconds timeout);

    // ---- Link I/O ------------------------------------------------------------------------------
    int LinkWrite(const uint8_t* pBytes, int nCount);
    // Bytes that have arrived and wait to be read (one look, no wait).
    int LinkWaitInput();
    bool IsLinkLost();
    int ClearRxBuffer();
    int ClearTxBuffer();
    // Sends the cancel bytes of the mode and closes the database file.
    int CancelTransfer();
    // The link itself (its fast data paths and hooks).
    CTransferLink& Link() { return m_link; }

    // ---- Reporting to the "File Transferring" window ------------------------------------------
    void ShowText(TransferField field, const std::string& strText);
    void ShowStatus(const std::string& strText);
    void ShowStatusf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void ShowFileName(const std::string& strText);
    void ShowFileSize(uint32_t dwSize);
    void ShowCps();
    void ShowSubPacketLength(int nLength);
    void ShowTried(uint32_t dwBytes);
    void ShowEstimatedTime();
    void ShowTransmitted(uint32_t dwBytes);
    void ShowRetries(int nRetries, int nTotal);
    void SetProgressRange(uint32_t dwRange);

    // ---- Byte level ----------------------------------------------------------------------------
    // A cancel ends every read at once, also while bytes wait.
    int ReadByteWithTimeout() {
        return m_nRxHead < m_nRxTail && !CancelRequested() ? m_abRxBuffer[m_nRxHead++] : ReadByteWaiting();
    }
    int Read7Bit();
    int ReadHexByte();
    int ReadZdleByte();

    void PutTxByte(uint8_t byte);
    int PutEscapedByte(uint8_t byte);
    void PutTxString(const char* szText);
    void PutHexByte(uint8_t byte);
    int FlushTxBuffer(bool bSend);

    // ---- Headers and sub-packets ---------------------------------------------------------------
    int SendHexHeader(int nLength, int nType, const HeaderBytes& bytes);
    int SendBinaryHeader(int nLength, int nType, const HeaderBytes& bytes);
    int SendSubPacket(const uint8_t* pData, int nCount, int nEnd);
    // The frame type of a good header, or the outcome codes of the readers (ZmodemDefs.h).
    int ReadHeader(HeaderBytes& bytes);
    int ReadHexHeader(HeaderBytes& bytes, int nLength);
    int ReadBinaryHeader32(HeaderBytes& bytes, int nLength);
    int ReadSubPacket(uint8_t* pBuffer, int nLength);

    int SendZRQINIT();
    int SendZRINIT();
    int SendZSINIT();
    int SendZFILE(const std::string& strPath);
    int SendZRPOS(uint32_t dwPosition);
    int SendZACK(uint32_t dwPosition);
    int SendZDATA(uint32_t dwPosition);
    int SendZEOF(uint32_t dwPosition);
    int SendZABORT();
    int SendZFIN();
    int SendZCAN();

    // The sender's data pump: one sub-packet from the block's current position with nEnd (ZCRCG or
    // ZCRCQ); 1 when it went out, kLastPiece when the block's last piece and ZEOF went out, and
    // kReadFailed when the file could not give the piece (nothing sent).
    static constexpr int kLastPiece = -99;
    static constexpr int kReadFailed = -98;
    int SendDataSubPacket(int nEnd);

private:
    // The sender's file read-ahead: a pointer to nWanted bytes of the file at dwFilePosition (nRead
    // tells how many it has; fewer at the file's end, -1 when the read failed).
    const uint8_t* ReadPiece(uint64_t dwFilePosition, int nWanted, int& nRead);
    int ReadByteWaiting();
    // What Read7Bit makes of a byte: bit 7 cleared, or kSkipped for a byte it passes over.
    static constexpr int kSkipped = -2;
    int SevenBitOf(int c) const;
    bool RefillRxBuffer();
    void StartFrame();
    uint32_t ElapsedSeconds() const;

    CTransferLink& m_link;
    const uint16_t m_wLinkCode;
    const int m_nMode;
    const std::string m_strPath;

    ZmodemState m_zs;
    int m_nPhase = 0;
    std::atomic<int> m_nResult{-4};
    uint32_t m_dwBlockOffset = 0;
    uint32_t m_dwBlockSize = 0;
    bool m_bEndAtShortRead = false;
    SessionOutput m_output;
    std::time_t m_tStart = 0;
    std::time_t m_tEnd = 0;
    Clock::TimePoint m_tDataStart{};
    int m_nCps = 0;
    std::string m_szFileName;
    uint32_t m_dwProgressRange = 0;

    std::atomic<bool> m_bCancel{false};
    CEvent m_evCancel{CEvent::Reset::Manual, false};

    bool m_bRxCrc32 = false;  // the last header read was a CRC-32 binary header

    static constexpr int kRxBufferSize = 8192;
    uint8_t m_abRxBuffer[kRxBufferSize];
    int m_nRxHead = 0;
    int m_nRxTail = 0;

    uint8_t m_abTxBuffer[kTxBufferSize];
    int m_nTxLength = 0;

    static constexpr int kReadAheadSize = 64 * 1024;
    std::vector<uint8_t> m_readAhead;
    uint64_t m_dwAheadPosition = 0;  // the file position of its first byte
    int m_nAheadCount = 0;           // the bytes it holds
};
