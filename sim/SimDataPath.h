// How the data step moves one block between the PC and the simulated system. On the serial line the
// block goes by ZMODEM on the line itself (an lrzsz peer, SimZmodemPath.h); a LAN line can add its raw
// data connection as another path.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

class CSimStream;

// A scripted loss of the line during the data step: the line goes, the peer is killed, or the peer
// is killed and a ZMODEM abort goes to the PC as if the peer had sent it.
enum class SimLineFault { None, DropLine, KillPeer, AbortPeer };

struct SimTransferPlan {
    uint32_t dwBlockSize = 0;
    // A software image instead of a database block: its size is what the PC sends, at most
    // dwBlockSize bytes.
    bool bAnySize = false;
    SimLineFault eFault = SimLineFault::None;
    uint64_t qwFaultAfter = 0;  // bytes moved (both ways) before the fault strikes
    std::function<void(std::span<const uint8_t>)> onBytesFromPc;  // every byte the PC sent
    std::function<void()> dropLine;                               // makes the line go (DropLine)
    const std::atomic<bool>* pStop = nullptr;                     // the system is stopping
};

struct SimTransferOutcome {
    bool bCompleted = false;  // the block moved whole
    bool bLineDown = false;   // the line went during the step
    std::vector<uint8_t> abBlock;     // an upload's block, when completed
    std::vector<uint8_t> abLeftover;  // line bytes that came after the peer had ended
    uint64_t qwBytesFromPc = 0;
    uint64_t qwBytesToPc = 0;
    std::string strOutcome;
};

class CSimDataPath {
public:
    virtual ~CSimDataPath() = default;
    // PC to system (upload): the block of plan.dwBlockSize bytes (or, with bAnySize, what came).
    virtual SimTransferOutcome ReceiveBlock(CSimStream& link, const SimTransferPlan& plan) = 0;
    // System to PC (download).
    virtual SimTransferOutcome SendBlock(CSimStream& link, std::span<const uint8_t> abBlock,
                                         const SimTransferPlan& plan) = 0;
};
