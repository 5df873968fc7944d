#include "transfer/TcpFastPath.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "links/JobState.h"
#include "links/StatusLog.h"
#include "transfer/DbFile.h"
#include "transfer/FastPathProgress.h"
#include "transfer/SenderPacing.h"
#include "transfer/ZmodemSession.h"

namespace {

constexpr Milliseconds kPauseBefore{500};
constexpr Milliseconds kPauseAfter{1000};
// The stream is moved in large pieces (a TCP stream has no piece boundaries the system could see).
constexpr int kPieceSize = 65536;
// The longest single wait on the data connection; between two, cancel and control link are looked at.
constexpr Milliseconds kWaitSlice{100};

// Why a wait on the data connection stopped short.
// DataDown: the data connection went, or the window was cancelled (which ends its use).
enum class Stop { None, DataDown, ControlDown, Idle };

Stop WhyStop(CZmodemSession& session, CTCPThread& thread, const DATASocket& data, Clock::TimePoint tLastProgress) {
    if (session.CancelRequested() || !data.IsConnected()) {
        return Stop::DataDown;
    }
    if (!thread.IsConnected()) {
        return Stop::ControlDown;
    }
    if (ClockNow() - tLastProgress >= kFastDataIdleLimit) {
        return Stop::Idle;
    }
    return Stop::None;
}

// Logs why the path stops (a status line and the trace; MonitorPrint writes both).
void LogStop(Stop eStop) {
    switch (eStop) {
        case Stop::ControlDown:
            MonitorPrint("Main Socket is disconnected");
            break;
        case Stop::DataDown:
            MonitorPrint("Socket is disconnected");
            break;
        case Stop::Idle:
            MonitorPrintf("Data connection stood still for %d s", static_cast<int>(kFastDataIdleLimit.count() / 1000));
            break;
        case Stop::None:
            break;
    }
}

// The pause before a transfer, then the data connection to the control connection's host. False
// when the window was cancelled in the pause, or the connection failed (logged here).
bool PauseAndConnect(CZmodemSession& session, DATASocket& data, CTCPThread& thread) {
    if (session.PauseUnlessCancelled(kPauseBefore)) {
        return false;
    }
    if (data.ConnectServer(thread.GetHost(), FAST_DATA_TCP_PORT)) {
        return true;
    }
    MonitorPrint("------------Socket Start Error\n");
    return false;
}

// Sends the n bytes whole, in waits of at most kWaitSlice. A stop between two waits, or a send
// error (the peer gone), ends it: false, with eStop or result telling why.
bool SendWhole(CZmodemSession& session, CTCPThread& thread, DATASocket& data, const uint8_t* pBytes, int n,
               Stop& eStop, SocketResult& result) {
    int nSent = 0;
    Clock::TimePoint tLastProgress = ClockNow();
    while (nSent < n) {
        result = data.Send(pBytes + nSent, n - nSent, kWaitSlice);
        if (result.nBytes > 0) {
            tLastProgress = ClockNow();
        }
        nSent += result.nBytes;
        if (result.Ok()) {
            return true;
        }
        if (result.eStatus != SocketStatus::TimedOut) {
            return false;
        }
        eStop = WhyStop(session, thread, data, tLastProgress);
        if (eStop != Stop::None) {
            return false;
        }
    }
    return true;
}

}  // namespace

int TCP_FASTDataSend(CZmodemSession& session, CTCPThread& thread) {
    ZmodemState& zs = session.State();
    DATASocket data;
    if (!PauseAndConnect(session, data, thread)) {
        return -1;
    }
    // The file must open for reading; the bytes themselves come through g_hDBFile.
    const int nCheckFd = ::open(zs.szZFileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (nCheckFd < 0) {
        WriteTraceLinef("TCP_FASTDataSend : cannot open %s", zs.szZFileName.c_str());
        data.ShutDown();
        return -1;
    }
    const auto Finish = [&](int nResult) {
        ::close(nCheckFd);
        data.ShutDown();
        return nResult;
    };

    // The sender's block: the job's block, or the whole image from its first byte.
    const uint32_t dwStart = session.BlockOffset();
    const uint32_t dwRange = session.BlockSize();
    const FastSendReport& report = GetSenderTraits().fastSendReport;
    BeginFastDataSend(session, report, "TCP", dwRange);

    std::vector<uint8_t> abPiece(kPieceSize);
    uint32_t dwSendTotal = 0;
    while (data.IsConnected()) {
        const int nRead = g_hDBFile.ReadAt(static_cast<uint64_t>(dwStart) + zs.lTxFileOffset, abPiece.data(), kPieceSize);
        if (nRead == 0) {
            break;
        }
        if (nRead < 0) {
            // A file that cannot be read fails the step; reading it again would fail the same way.
            MonitorPrintf("TCP_FASTDataSend : file read error : %d!", nRead);
            return Finish(-1);
        }
        Stop eStop = Stop::None;
        SocketResult result;
        if (!SendWhole(session, thread, data, abPiece.data(), nRead, eStop, result)) {
            if (eStop != Stop::None) {
                LogStop(eStop);
                return Finish(-1);
            }
            if (result.eStatus == SocketStatus::Closed) {
                data.OnClose(result.nError);
            }
            MonitorPrintf("%s : send() error : %d!", thread.GetHost().c_str(), -1);
            return Finish(-1);
        }
        dwSendTotal += static_cast<uint32_t>(nRead);
        CountSentPiece(session, report, "TCP", static_cast<uint32_t>(nRead), dwSendTotal);
        if (!thread.IsConnected()) {
            LogStop(Stop::ControlDown);
            return Finish(-1);
        }
        if (!data.IsConnected() || session.CancelRequested()) {
            LogStop(Stop::DataDown);
            return Finish(-1);
        }
        ShowFastDataPercent(zs.lTxFileOffset, dwRange);
    }
    if (!data.IsConnected()) {
        LogStop(Stop::DataDown);
        return Finish(-1);
    }

    // A system that dropped the connection before the end resets it when the last bytes reach it;
    // one that took everything closes it (in order, or by a reset), or keeps it open, within the
    // pause after the send.
    const Clock::TimePoint tPauseEnd = ClockNow() + kPauseAfter;
    if (!data.EndSendingCleanly(tPauseEnd)) {
        LogStop(Stop::DataDown);
        return Finish(-1);
    }
    MonitorPrintf("TCP_FASTDataSend : total send : %u bytes", dwSendTotal);
    Finish(0);
    const Clock::TimePoint tNow = ClockNow();
    if (tNow < tPauseEnd) {
        session.PauseUnlessCancelled(std::chrono::duration_cast<Milliseconds>(tPauseEnd - tNow));
    }
    return 0;
}

int TCP_FASTDataReceive(CZmodemSession& session, CTCPThread& thread) {
    ZmodemState& zs = session.State();
    DATASocket data;
    if (!PauseAndConnect(session, data, thread)) {
        return -1;
    }

    const uint32_t dwStart = g_dwDBFileOffset.load();
    const uint32_t dwSize = BeginFastDataReceive(session, "TCP");

    const auto Fail = [&](int nResult) {
        data.ShutDown();
        return nResult;
    };
    std::vector<uint8_t> abPiece(kPieceSize);
    Clock::TimePoint tLastProgress = ClockNow();
    while (zs.lRxFileOffset < dwSize) {
        if (!data.IsConnected() || session.CancelRequested()) {
            LogStop(Stop::DataDown);
            return Fail(-1);
        }
        // Never more than the block still lacks, so nothing lands beyond it.
        const int nWant = static_cast<int>(std::min<uint32_t>(kPieceSize, dwSize - zs.lRxFileOffset));
        const SocketResult result = data.Receive(abPiece.data(), nWant, kWaitSlice);
        if (result.eStatus == SocketStatus::TimedOut) {
            const Stop eStop = WhyStop(session, thread, data, tLastProgress);
            if (eStop != Stop::None) {
                LogStop(eStop);
                return Fail(-1);
            }
            continue;
        }
        if (result.eStatus == SocketStatus::Closed) {
            // The system closed the connection before the block was whole.
            data.OnClose(result.nError);
            WriteTraceLinef("TCP_FASTDataReceive : connection closed after %u of %u bytes",
                            static_cast<unsigned>(zs.lRxFileOffset), static_cast<unsigned>(dwSize));
            LogStop(Stop::DataDown);
            return Fail(-1);
        }
        if (!result.Ok()) {
            MonitorPrintf("[ERROR] SystemSocket->Receive() : error(code = %d)", result.nError);
            return Fail(-1);
        }
        tLastProgress = ClockNow();
        zs.nRxCount = result.nBytes;
        if (g_hDBFile.WriteAt(static_cast<uint64_t>(dwStart) + zs.lRxFileOffset, abPiece.data(), result.nBytes) !=
            result.nBytes) {
            return Fail(64);
        }
        CountReceivedPiece(session, static_cast<uint32_t>(result.nBytes));
        // The block is whole: what the connections do now no longer matters.
        if (zs.lRxFileOffset >= dwSize) {
            break;
        }
        if (!thread.IsConnected()) {
            LogStop(Stop::ControlDown);
            return Fail(-1);
        }
    }

    MonitorPrintf("TCP_FASTDataReceive : total send : %u bytes", zs.dwTotalBytes);
    data.ShutDown();
    session.PauseUnlessCancelled(kPauseAfter);
    return 0;
}
