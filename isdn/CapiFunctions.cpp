#include "isdn/CapiFunctions.h"

#include "isdn/CapiDriver.h"
#include "isdn/CapiMessage.h"
#include "isdn/CapiTrace.h"
#include "isdn/IsdnSettings.h"
#include "isdn/ProtocolOutput.h"
#include "platform/Clock.h"

namespace {

// The largest block of data a DATA_B3 message may carry: the B-data length the link registers.
constexpr size_t kMaxTracedData = 2048;

void TraceWithData(const uint8_t* pWire) {
    const size_t nSize = CapiWireLength(pWire);
    CapiMessage message;
    const uint8_t* pData = nullptr;
    size_t nDataLength = 0;
    if (DecodeCapiMessage(message, pWire, nSize) && message.Command == CAPI_DATA_B3 &&
        (message.Subcommand == CAPI_REQ || message.Subcommand == CAPI_IND)) {
        pData = CapiDataPointer(message);
        nDataLength = pData != nullptr && message.DataLength <= kMaxTracedData ? message.DataLength : 0;
    }
    TraceCapiMessage(pWire, nSize, pData, nDataLength);
}

}  // namespace

uint16_t CapiRegister(unsigned nMaxLogicalConnections, unsigned nMaxBDataBlocks, unsigned nMaxBDataLength,
                      unsigned& nResult) {
    uint16_t wApplId = 0;
    nResult = GetCapiDriver().Register(nMaxLogicalConnections, nMaxBDataBlocks, nMaxBDataLength, wApplId);
    return nResult == CAPI_NOERROR ? wApplId : 0;
}

unsigned CapiRelease(uint16_t wApplId) { return GetCapiDriver().Release(wApplId); }

unsigned CapiPutMessage(const uint8_t* pWire, uint16_t wApplId) {
    const unsigned nResult = GetCapiDriver().PutMessage(wApplId, pWire);
    if (g_bCapiTrace) {
        if (nResult != CAPI_NOERROR) {
            ProtocolPrintf("CAPI_PUT_MESSAGE error 0x%04x\n", nResult);
        } else {
            TraceWithData(pWire);
        }
    }
    return nResult;
}

unsigned CapiGetMessage(uint16_t wApplId, const uint8_t*& pWire) {
    pWire = nullptr;
    const Clock::TimePoint tStart = ClockNow();
    unsigned nResult = GetCapiDriver().GetMessage(wApplId, pWire);
    if (nResult == CAPI_NOERROR && pWire == nullptr) {
        nResult = CAPI_RECEIVE_QUEUE_EMPTY;
    }
    if (nResult != CAPI_NOERROR) {
        // A poll without a message takes the poll's wait at least: a CAPI that answers at once
        // (a remote server that is gone) would otherwise be polled at full speed for the length
        // of the session's waits.
        const auto elapsed = ClockNow() - tStart;
        if (elapsed < CCapiDriver::kPollWait) {
            ClockSleep(std::chrono::ceil<Milliseconds>(CCapiDriver::kPollWait - elapsed));
        }
    }
    if (g_bCapiTrace) {
        if (nResult == CAPI_NOERROR) {
            TraceWithData(pWire);
        } else if (nResult != CAPI_RECEIVE_QUEUE_EMPTY) {
            ProtocolPrintf("CAPI_GET_MESSAGE error 0x%04x\n", nResult);
        }
    }
    return nResult;
}

bool CapiGetVersion(uint8_t abVersion[4]) {
    uint32_t adwVersion[4] = {};
    if (GetCapiDriver().GetVersion(adwVersion) != CAPI_NOERROR) {
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        abVersion[i] = uint8_t(adwVersion[i]);
    }
    return true;
}

unsigned CapiGetProfile(unsigned nController, uint8_t abProfile[64]) {
    const unsigned nResult = GetCapiDriver().GetProfile(nController, abProfile);
    if (nResult != CAPI_NOERROR) {
        ProtocolPrintf("CAPI_GET_PROFILE error \n");
    }
    return nResult;
}

bool CapiInstalled() { return GetCapiDriver().IsInstalled() == CAPI_NOERROR; }
