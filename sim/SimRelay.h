// Relays the line's bytes to and from a ZMODEM peer process until the peer ends, the line goes, the
// time limit passes, the system stops or the plan's line fault strikes (which kills the peer and ends
// the relay at once). Both directions are buffered (bounded), so neither side can block the other.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/SimConfig.h"
#include "sim/SimDataPath.h"

class CSimPeerProcess;
class CSimStream;

struct SimRelayResult {
    bool bPeerEnded = false;   // the peer closed its side: it has finished or died
    bool bLineDown = false;
    bool bTimedOut = false;
    bool bStopped = false;
    bool bFaultStruck = false;  // the plan's line fault was carried out
    uint64_t qwBytesFromPc = 0;
    uint64_t qwBytesToPc = 0;
    std::vector<uint8_t> abLeftover;  // line bytes read that the peer never took
};

SimRelayResult RelaySimPeer(CSimStream& link, CSimPeerProcess& peer, const SimTransferPlan& plan,
                            SimMilliseconds timeLimit);
