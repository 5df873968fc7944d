// The simulated ISDN controller behind the engine's CAPI interface, in process: a DATA_B3_REQ's
// data is read at its address and sent behind the message; a DATA_B3_IND's data is kept here and
// its address written into the message, valid until the indication is answered. Every message the
// engine puts is kept for the tests to read. Polling an empty queue sleeps the poll wait on the
// process clock.
#pragma once

#include <deque>
#include <vector>

#include "isdn/CapiDriver.h"
#include "sim/SimCapiController.h"

class CSimCapiDriver final : public CCapiDriver {
public:
    explicit CSimCapiDriver(CSimCapiController& controller, bool bInstalled = true)
        : m_controller(controller), m_bInstalled(bInstalled) {}

    unsigned IsInstalled() override;
    unsigned Register(unsigned nMaxLogicalConnections, unsigned nMaxBDataBlocks, unsigned nMaxBDataLength,
                      uint16_t& wApplId) override;
    unsigned Release(uint16_t wApplId) override;
    unsigned PutMessage(uint16_t wApplId, const uint8_t* pMessage) override;
    unsigned GetMessage(uint16_t wApplId, const uint8_t*& pMessage) override;
    unsigned GetVersion(uint32_t adwVersion[4]) override;
    unsigned GetProfile(unsigned nController, uint8_t abProfile[64]) override;

    // The messages put, as the engine encoded them.
    const std::vector<std::vector<uint8_t>>& Puts() const { return m_puts; }
    int Registrations() const { return m_nRegistrations; }
    int Releases() const { return m_nReleases; }
    int Polls() const { return m_nPolls; }

private:
    CSimCapiController& m_controller;
    const bool m_bInstalled;
    std::vector<std::vector<uint8_t>> m_puts;
    std::vector<uint8_t> m_current;
    std::deque<std::vector<uint8_t>> m_dataBlocks;  // the data of the last indications
    int m_nRegistrations = 0;
    int m_nReleases = 0;
    int m_nPolls = 0;
};
