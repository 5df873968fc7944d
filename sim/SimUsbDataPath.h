// The data step on the USB line. Systems whose software has the fast path (the same rule as on the
// LAN line) take an upload as data frames 02 <service> 15 <n high> <n low> <n bytes> 03, one
// transfer each, and send a download as raw pieces of 1024 bytes, one transfer each (the last one
// filled up with zeros). Older systems move the block by ZMODEM, whose bytes travel as the payload
// of the transfers, with lrzsz as their side (SimZmodemPath.h).
//
// Scripted faults: usb-short-read (the middle piece of a download is 512 bytes, and nothing
// follows), line-lost-close (the device goes part-way through the block).
#pragma once

#include "sim/SimConfig.h"
#include "sim/SimDataPath.h"
#include "sim/SimZmodemPath.h"

class CSimUsbDataPath final : public CSimDataPath {
public:
    explicit CSimUsbDataPath(const SimConfig& config);

    SimTransferOutcome ReceiveBlock(CSimStream& link, const SimTransferPlan& plan) override;
    SimTransferOutcome SendBlock(CSimStream& link, std::span<const uint8_t> abBlock,
                                 const SimTransferPlan& plan) override;

private:
    const SimConfig m_config;
    const bool m_bFastPath;
    CSimZmodemPath m_zmodem;
};
