#include "transfer/UsbFastPath.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "links/JobState.h"
#include "links/Numbering.h"
#include "links/PacketTable.h"
#include "links/StatusLog.h"
#include "platform/Format.h"
#include "platform/ToolTraits.h"
#include "transfer/DbFile.h"
#include "transfer/FastPathProgress.h"
#include "transfer/ZmodemSession.h"

namespace {

constexpr Milliseconds kPauseBefore{500};
constexpr Milliseconds kPauseAfter{1000};
constexpr Milliseconds kFramePause{20};
constexpr Milliseconds kPollSlice{5};
constexpr int kFrameExtra = 6;

// What the two tools' upload paths say and do differently.
struct UsbFastSendTraits {
    uint8_t byClass;             // the frames' class: the service code
    bool bSetupPacket;           // a setup packet precedes each frame
    FastSendReport report;
    Milliseconds startPause;     // after the start's lines, before the first frame
    Milliseconds settlePause;    // after the last frame, before the device's removal is looked at
    Milliseconds endPause;       // after a send that went through
    bool bTotalLineWhenRemoved;  // the total line also comes before the removal's line
    const char* szWriteError;
    const char* szDetached;
};

constexpr UsbFastSendTraits kDbFastSend{
    .byClass = SVC_UPLOAD,
    .bSetupPacket = false,
    .report = kDbFastSendReport,
    .startPause = Milliseconds{2},
    .settlePause = Milliseconds{0},
    .endPause = kPauseAfter,
    .bTotalLineWhenRemoved = true,
    .szWriteError = "USB Disconnected or Write Error in USB_FASTSEND\n",
    .szDetached = "USB Disconnected.................\n",
};
constexpr UsbFastSendTraits kUpgradeFastSend{
    .byClass = SVC_UPGRADE,
    .bSetupPacket = true,
    .report = kUpgradeFastSendReport,
    .startPause = Milliseconds{0},
    .settlePause = kFramePause,
    .endPause = Milliseconds{0},
    .bTotalLineWhenRemoved = false,
    .szWriteError = "Write Error in USB_FASTDataSend\n",
    .szDetached = "RemoveOPKORU CHECK() : USB Disconnected.................\n",
};

const UsbFastSendTraits& FastSendTraits() {
    return GetToolTraits().numbering == SystemNumbering::Upgrade ? kUpgradeFastSend : kDbFastSend;
}

// One frame out; the upgrade tool first announces it with a setup packet.
bool WriteFrame(UsbHandle hDevice, const UsbFastSendTraits& traits, const std::vector<uint8_t>& frame) {
    const int nLength = static_cast<int>(frame.size());
    if (traits.bSetupPacket) {
        usbdrv::dwSendSetupPacket(hDevice, 0x43, 0x13, static_cast<uint16_t>(nLength), 0, STX, 0);
        return usbdrv::Write(hDevice, frame.data(), nLength) == nLength;
    }
    return usbdrv::WriteWithSetupPacket(hDevice, frame.data(), nLength) == nLength;
}

}  // namespace

std::vector<uint8_t> BuildUsbDataFrame(uint8_t byClass, const uint8_t* pData, int n) {
    // Sized once and filled in place: head, data, ETX.
    std::vector<uint8_t> frame(5 + static_cast<size_t>(n) + 1);
    frame[0] = STX;
    frame[1] = byClass;
    frame[2] = TYPE_FAST_DATA;
    frame[3] = static_cast<uint8_t>(n >> 8);
    frame[4] = static_cast<uint8_t>(n);
    std::copy(pData, pData + n, frame.begin() + 5);
    frame.back() = ETX;
    return frame;
}

int USB_FASTDataSend(CZmodemSession& session, UsbHandle hDevice) {
    const UsbFastSendTraits& traits = FastSendTraits();
    ZmodemState& zs = session.State();
    if (session.PauseUnlessCancelled(kPauseBefore)) {
        return -1;
    }
    // The file must open for reading; the bytes themselves come through g_hDBFile.
    const int nCheckFd = ::open(zs.szZFileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (nCheckFd < 0) {
        WriteTraceLinef("USB_FASTDataSend : cannot open %s", zs.szZFileName.c_str());
        return -1;
    }
    const auto Finish = [&](int nResult) {
        ::close(nCheckFd);
        return nResult;
    };

    const uint32_t dwStart = session.BlockOffset();
    const uint32_t dwRange = session.BlockSize();
    BeginFastDataSend(session, traits.report, "USB", dwRange);
    if (traits.startPause.count() > 0 && session.PauseUnlessCancelled(traits.startPause)) {
        return Finish(-1);
    }

    uint8_t abPiece[kUsbFastDataMax];
    uint32_t dwSendTotal = 0;  // frame bytes, as the system counts them
    while (!g_bUsbDetached.load()) {
        if (session.CancelRequested()) {
            return Finish(-1);
        }
        const int nRead =
            g_hDBFile.ReadAt(static_cast<uint64_t>(dwStart) + zs.lTxFileOffset, abPiece, kUsbFastDataMax);
        if (nRead == 0) {
            break;
        }
        if (nRead < 0) {
            // A file that cannot be read fails the step; reading it again would fail the same way.
            MonitorPrintf("USB_FASTDataSend : file read error : %d!", nRead);
            return Finish(-1);
        }
        if (!WriteFrame(hDevice, traits, BuildUsbDataFrame(traits.byClass, abPiece, nRead))) {
            MonitorPrint(traits.szWriteError);
            return Finish(-1);
        }
        if (session.PauseUnlessCancelled(kFramePause)) {
            return Finish(-1);
        }
        dwSendTotal += static_cast<uint32_t>(nRead + kFrameExtra);
        // The file position and the progress count data bytes, so the bar ends at the block's size.
        CountSentPiece(session, traits.report, "USB", static_cast<uint32_t>(nRead), dwSendTotal);
        ShowFastDataPercent(zs.lTxFileOffset, dwRange);
    }
    // The upgrade tool lets its last frame settle before it looks whether the device went, so a
    // removal within that pause still fails the send. A Cancel there changes nothing.
    if (traits.settlePause.count() > 0) {
        session.PauseUnlessCancelled(traits.settlePause);
    }
    if (g_bUsbDetached.load()) {
        if (traits.bTotalLineWhenRemoved) {
            MonitorPrintf("USB_FASTDataSend : total send : %u bytes", dwSendTotal);
        }
        MonitorPrint(traits.szDetached);
        return Finish(-1);
    }
    MonitorPrintf("USB_FASTDataSend : total send : %u bytes", dwSendTotal);
    Finish(0);
    if (traits.endPause.count() > 0) {
        session.PauseUnlessCancelled(traits.endPause);
    }
    return 0;
}

int USB_FASTDataReceive(CZmodemSession& session, UsbHandle hDevice) {
    ZmodemState& zs = session.State();
    if (session.PauseUnlessCancelled(kPauseBefore)) {
        return -1;
    }
    const uint32_t dwStart = g_dwDBFileOffset.load();
    const uint32_t dwSize = BeginFastDataReceive(session, "USB");

    uint8_t abPiece[kUsbFastDataMax];
    Clock::TimePoint tLastPiece = ClockNow();
    while (zs.lRxFileOffset < dwSize) {
        if (g_bUsbDetached.load()) {
            MonitorPrint("USB Disconnected.................\n");
            return -1;
        }
        if (session.CancelRequested()) {
            return -1;
        }
        const int nRead = usbdrv::Read(hDevice, abPiece, kUsbFastDataMax);
        if (nRead < 0) {
            return -1;
        }
        if (nRead == 0) {
            if (ClockNow() - tLastPiece >= kUsbFastIdleLimit) {
                MonitorPrintf("USB_FASTDataReceive : nothing came for %d s",
                              static_cast<int>(kUsbFastIdleLimit.count() / 1000));
                return -1;
            }
            ClockSleep(kPollSlice);
            continue;
        }
        if (nRead != kUsbFastDataMax) {
            MonitorPrintf(" [ERROR] Total Length =%d\n", static_cast<int>(zs.lRxFileOffset));
            MonitorPrintf(" [ERROR] ReadFromQ FAIL!! : PACKET LOSS (SIZE=%d)\n", nRead);
            return -1;
        }
        tLastPiece = ClockNow();
        zs.nRxCount = kUsbFastDataMax;
        const uint64_t qwPosition = static_cast<uint64_t>(dwStart) + zs.lRxFileOffset;
        std::string strTrace = FormatText("> Curr[0x%08X] ", static_cast<unsigned>(qwPosition));
        for (int i = 0; i < 10; ++i) {
            strTrace += FormatText(" %02X", abPiece[i]);
        }
        WriteTraceLine(strTrace);
        // The last piece may run past the block: only what the block still lacks is written.
        const int nWrite = static_cast<int>(std::min<uint32_t>(kUsbFastDataMax, dwSize - zs.lRxFileOffset));
        if (g_hDBFile.WriteAt(qwPosition, abPiece, nWrite) != nWrite) {
            return 64;
        }
        CountReceivedPiece(session, static_cast<uint32_t>(nWrite));
        session.ShowEstimatedTime();
    }
    // The block is whole: a removal after its last piece no longer matters.
    MonitorPrintf("USB_FASTDataReceive : total send : %u bytes", zs.dwTotalBytes);
    session.PauseUnlessCancelled(kPauseAfter);
    return 0;
}
