// The CAPI 2.0 driver on libcapi20, Linux's CAPI library (the kernel's CAPI device, or a remote
// CAPI server through its rcapi module).
#pragma once

#include "isdn/CapiDriver.h"

class CLibCapiDriver final : public CCapiDriver {
public:
    unsigned IsInstalled() override;
    unsigned Register(unsigned nMaxLogicalConnections, unsigned nMaxBDataBlocks, unsigned nMaxBDataLength,
                      uint16_t& wApplId) override;
    unsigned Release(uint16_t wApplId) override;
    unsigned PutMessage(uint16_t wApplId, const uint8_t* pMessage) override;
    unsigned GetMessage(uint16_t wApplId, const uint8_t*& pMessage) override;
    unsigned GetVersion(uint32_t adwVersion[4]) override;
    unsigned GetProfile(unsigned nController, uint8_t abProfile[64]) override;
};
