// The CAPI 2.0 functions the ISDN link needs, as an interface: libcapi20 in the programs, a
// simulated controller in the tests. Results are CAPI 2.0 result codes (0 success).
#pragma once

#include <chrono>
#include <cstdint>

class CCapiDriver {
public:
    virtual ~CCapiDriver() = default;

    // How long GetMessage waits for a message when none is waiting.
    static constexpr std::chrono::milliseconds kPollWait{10};

    virtual unsigned IsInstalled() = 0;
    virtual unsigned Register(unsigned nMaxLogicalConnections, unsigned nMaxBDataBlocks, unsigned nMaxBDataLength,
                              uint16_t& wApplId) = 0;
    virtual unsigned Release(uint16_t wApplId) = 0;
    // The message is copied; a DATA_B3_REQ's data (at its Data address) is read during the call.
    virtual unsigned PutMessage(uint16_t wApplId, const uint8_t* pMessage) = 0;
    // The next message for the application; when none is waiting, waits up to kPollWait for one
    // and then gives CAPI_RECEIVE_QUEUE_EMPTY. The message stays valid until the next call; a
    // DATA_B3_IND's data until the DATA_B3_RESP for it.
    virtual unsigned GetMessage(uint16_t wApplId, const uint8_t*& pMessage) = 0;
    // CAPI major, CAPI minor, manufacturer major, manufacturer minor.
    virtual unsigned GetVersion(uint32_t adwVersion[4]) = 0;
    // The 64-byte profile; controller 0 gives the number of controllers in its first word.
    virtual unsigned GetProfile(unsigned nController, uint8_t abProfile[64]) = 0;
};

// The driver the ISDN link uses: libcapi20 unless a test installed another.
CCapiDriver& GetCapiDriver();
// Installs driver (nullptr: back to libcapi20). It must outlive its use.
void SetCapiDriver(CCapiDriver* driver);
