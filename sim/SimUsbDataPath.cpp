#include "sim/SimUsbDataPath.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "sim/SimProtocol.h"
#include "sim/SimStream.h"
#include "sim/SimTcpDataPath.h"

namespace {

using SteadyTime = std::chrono::steady_clock;

constexpr size_t kPieceSize = 1024;
constexpr size_t kFrameExtra = 6;
constexpr SimMilliseconds kReadSlice{50};
constexpr SimMilliseconds kWriteLimit{5000};
// The PC sends its frames 20 ms apart; this long without one ends an image, or the tail of the
// file behind a database block.
constexpr SimMilliseconds kEndOfDataPause{700};
constexpr SimMilliseconds kIdleLimit{30000};

bool Stopping(const SimTransferPlan& plan) { return plan.pStop != nullptr && plan.pStop->load(); }

}  // namespace

CSimUsbDataPath::CSimUsbDataPath(const SimConfig& config)
    : m_config(config),
      m_bFastPath(SimHasFastPath(config.nSystemType, SimVersionText(config))),
      m_zmodem(config.strScratchDir, config.peerTimeLimit, config.senderStartPause, config.bPeerDiagnostics) {}

SimTransferOutcome CSimUsbDataPath::ReceiveBlock(CSimStream& link, const SimTransferPlan& plan) {
    if (!m_bFastPath) {
        return m_zmodem.ReceiveBlock(link, plan);
    }
    SimTransferOutcome outcome;
    std::vector<uint8_t> abMessage(kPieceSize * 4);
    SteadyTime::time_point tLast = SteadyTime::now();
    bool bAnyFrame = false;
    while (!Stopping(plan)) {
        const bool bBlockWhole = !plan.bAnySize && outcome.abBlock.size() >= plan.dwBlockSize;
        const SimMilliseconds limit = bBlockWhole || (plan.bAnySize && bAnyFrame) ? kEndOfDataPause : kIdleLimit;
        if (SteadyTime::now() - tLast >= limit) {
            outcome.strOutcome = bBlockWhole || bAnyFrame ? "the PC stopped sending frames" : "no frame came";
            break;
        }
        if (plan.eFault == SimLineFault::DropLine && outcome.qwBytesFromPc >= plan.qwFaultAfter) {
            plan.dropLine();
            outcome.bLineDown = true;
            outcome.strOutcome = "the device was removed part-way";
            break;
        }
        const int nRead = link.Read(abMessage, kReadSlice);
        if (nRead < 0) {
            outcome.bLineDown = true;
            outcome.strOutcome = "the PC closed the device";
            break;
        }
        if (nRead == 0) {
            continue;
        }
        tLast = SteadyTime::now();
        const uint8_t* p = abMessage.data();
        const size_t n = static_cast<size_t>(nRead);
        const size_t nData = n >= kFrameExtra ? (static_cast<size_t>(p[3]) << 8 | p[4]) : 0;
        const bool bFrame = n >= kFrameExtra + 1 && p[0] == SIM_STX && p[2] == 0x15 && nData == n - kFrameExtra &&
                            nData <= kPieceSize && p[n - 1] == SIM_ETX;
        if (!bFrame) {
            // Not a data frame: the PC's next request, which the session reads as frames.
            outcome.abLeftover.insert(outcome.abLeftover.end(), p, p + n);
            break;
        }
        bAnyFrame = true;
        const std::span<const uint8_t> abData(p + 5, nData);
        if (plan.onBytesFromPc) {
            plan.onBytesFromPc(abData);
        }
        const size_t nRoom = plan.bAnySize ? nData : plan.dwBlockSize - std::min<size_t>(plan.dwBlockSize, outcome.abBlock.size());
        outcome.abBlock.insert(outcome.abBlock.end(), abData.begin(), abData.begin() + static_cast<long>(std::min(nRoom, nData)));
        outcome.qwBytesFromPc += nData;
    }
    outcome.bCompleted = !outcome.bLineDown && (plan.bAnySize ? !outcome.abBlock.empty() && outcome.abBlock.size() <= plan.dwBlockSize
                                                              : outcome.abBlock.size() == plan.dwBlockSize);
    if (!outcome.bCompleted) {
        outcome.abBlock.clear();
    }
    return outcome;
}

SimTransferOutcome CSimUsbDataPath::SendBlock(CSimStream& link, std::span<const uint8_t> abBlock,
                                              const SimTransferPlan& plan) {
    if (!m_bFastPath) {
        return m_zmodem.SendBlock(link, abBlock, plan);
    }
    SimTransferOutcome outcome;
    const size_t nPieces = (abBlock.size() + kPieceSize - 1) / kPieceSize;
    for (size_t nPiece = 0; nPiece < nPieces; ++nPiece) {
        if (Stopping(plan)) {
            outcome.strOutcome = "the system was stopped";
            return outcome;
        }
        if (plan.eFault == SimLineFault::DropLine && outcome.qwBytesToPc >= plan.qwFaultAfter) {
            plan.dropLine();
            outcome.bLineDown = true;
            outcome.strOutcome = "the device was removed part-way";
            return outcome;
        }
        std::vector<uint8_t> abPiece(kPieceSize, 0);
        const size_t nFrom = nPiece * kPieceSize;
        std::copy_n(abBlock.begin() + static_cast<long>(nFrom), std::min(kPieceSize, abBlock.size() - nFrom), abPiece.begin());
        const bool bShort = m_config.eFault == SimFault::UsbShortRead && nPiece == nPieces / 2;
        if (bShort) {
            abPiece.resize(kPieceSize / 2);
        }
        if (!link.Write(abPiece, kWriteLimit)) {
            outcome.bLineDown = true;
            outcome.strOutcome = "the PC closed the device";
            return outcome;
        }
        outcome.qwBytesToPc += abPiece.size();
        if (bShort) {
            outcome.strOutcome = "a short piece went out";
            return outcome;
        }
    }
    outcome.bCompleted = true;
    outcome.strOutcome = "the block went out";
    return outcome;
}
