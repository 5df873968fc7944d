// The data step on the LAN line. Systems whose software has the fast path take the block as a raw
// byte stream on a data connection to port 9777: an upload is every byte the PC sends until it
// closes the connection, of which the first block-size bytes are the block; a download is the
// block's bytes, after which the system waits for the PC to close. Older systems move the block by
// ZMODEM on the control connection, with lrzsz as their side (SimZmodemPath.h).
//
// Which one a system has: System Types 3 to 6 always the fast path; 0 to 2 the fast path unless
// character 6 of the version text is '1', '2', 'A' or 'B'.
//
// Scripted faults of the data connection: data-closed-early (it closes half-way through the
// block), data-closed-after-last (it closes right after the block's last byte), and
// line-lost-close (the control connection closes part-way through the block).
#pragma once

#include <string>

#include "sim/SimConfig.h"
#include "sim/SimDataPath.h"
#include "sim/SimZmodemPath.h"

bool SimHasFastPath(int nSystemType, const std::string& strVersion);

class CSimTcpDataPath final : public CSimDataPath {
public:
    explicit CSimTcpDataPath(const SimConfig& config);
    ~CSimTcpDataPath() override;

    // Binds and listens on host:port; false with the reason in strError.
    bool Listen(const std::string& strHost, int nPort, std::string& strError);

    SimTransferOutcome ReceiveBlock(CSimStream& link, const SimTransferPlan& plan) override;
    SimTransferOutcome SendBlock(CSimStream& link, std::span<const uint8_t> abBlock,
                                 const SimTransferPlan& plan) override;

private:
    // The PC's data connection, or -1 when none came in time (or the system stops).
    int AcceptDataConnection(CSimStream& link, const SimTransferPlan& plan, std::string& strOutcome);

    const SimConfig m_config;
    const bool m_bFastPath;
    int m_listenFd = -1;
    CSimZmodemPath m_zmodem;
};
