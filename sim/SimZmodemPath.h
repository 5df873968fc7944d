// The data step by ZMODEM on the line itself, with lrzsz as the system's side: an upload runs
// `rz -b -y` in a scratch folder and takes the file it received as the block; a download writes the
// block to a scratch file and runs `sz -e` on it (so the PC's receiver gets the ZSINIT it expects).
// Works on any stream: the serial line's pty, or a LAN line's control connection.
#pragma once

#include <string>

#include "sim/SimConfig.h"
#include "sim/SimDataPath.h"

class CSimZmodemPath final : public CSimDataPath {
public:
    CSimZmodemPath(std::string strScratchBase, SimMilliseconds peerTimeLimit, SimMilliseconds senderStartPause,
                   bool bPeerDiagnostics);

    SimTransferOutcome ReceiveBlock(CSimStream& link, const SimTransferPlan& plan) override;
    SimTransferOutcome SendBlock(CSimStream& link, std::span<const uint8_t> abBlock,
                                 const SimTransferPlan& plan) override;

private:
    std::string m_strScratchBase;
    SimMilliseconds m_peerTimeLimit;
    SimMilliseconds m_senderStartPause;
    bool m_bPeerDiagnostics;
};
