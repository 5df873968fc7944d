#include "isdn/LibCapiDriver.h"

#include <sys/time.h>

#include <cstring>

#define __NO_CAPIUTILS__
#include <capi20.h>

#include "isdn/CapiMessage.h"

unsigned CLibCapiDriver::IsInstalled() { return capi20_isinstalled(); }

unsigned CLibCapiDriver::Register(unsigned nMaxLogicalConnections, unsigned nMaxBDataBlocks,
                                  unsigned nMaxBDataLength, uint16_t& wApplId) {
    unsigned nApplId = 0;
    const unsigned nResult = capi20_register(nMaxLogicalConnections, nMaxBDataBlocks, nMaxBDataLength, &nApplId);
    wApplId = nResult == CAPI_NOERROR ? uint16_t(nApplId) : 0;
    return nResult;
}

unsigned CLibCapiDriver::Release(uint16_t wApplId) { return capi20_release(wApplId); }

unsigned CLibCapiDriver::PutMessage(uint16_t wApplId, const uint8_t* pMessage) {
    // The library takes a mutable pointer but only reads the message.
    return capi20_put_message(wApplId, const_cast<uint8_t*>(pMessage));
}

unsigned CLibCapiDriver::GetMessage(uint16_t wApplId, const uint8_t*& pMessage) {
    pMessage = nullptr;
    // The library's remote transport blocks in capi20_get_message until a message comes, which
    // would stop the session's polling (and with it the user's abort) on a silent line: the
    // message is fetched only once the wait has seen one.
    timeval timeout{0, long(std::chrono::microseconds(kPollWait).count())};
    const unsigned nWait = capi20_waitformessage(wApplId, &timeout);
    if (nWait != CAPI_NOERROR) {
        return nWait;
    }
    unsigned char* pBuffer = nullptr;
    const unsigned nResult = capi20_get_message(wApplId, &pBuffer);
    if (nResult == CAPI_NOERROR) {
        pMessage = pBuffer;
    }
    return nResult;
}

unsigned CLibCapiDriver::GetVersion(uint32_t adwVersion[4]) {
    unsigned char abBuffer[16] = {};
    if (capi20_get_version(0, abBuffer) == nullptr) {
        return CAPI_NOT_INSTALLED;
    }
    std::memcpy(adwVersion, abBuffer, sizeof abBuffer);
    return CAPI_NOERROR;
}

unsigned CLibCapiDriver::GetProfile(unsigned nController, uint8_t abProfile[64]) {
    return capi20_get_profile(nController, abProfile);
}
