// The CAPI 2.0 functions as the ISDN link calls them: over the installed driver, with the message
// trace and the error lines of the protocol output.
#pragma once

#include <cstddef>
#include <cstdint>

// Registers the application; returns its id (0 on failure) and the driver's result in nResult.
uint16_t CapiRegister(unsigned nMaxLogicalConnections, unsigned nMaxBDataBlocks, unsigned nMaxBDataLength,
                      unsigned& nResult);
unsigned CapiRelease(uint16_t wApplId);
// With g_bCapiTrace: "CAPI_PUT_MESSAGE error 0x%04x\n" on failure, the message's trace on success.
unsigned CapiPutMessage(const uint8_t* pWire, uint16_t wApplId);
// With g_bCapiTrace: "CAPI_GET_MESSAGE error 0x%04x\n" on a failure other than an empty queue,
// the message's trace on success. pWire stays valid until the next call.
unsigned CapiGetMessage(uint16_t wApplId, const uint8_t*& pWire);
// The four version values as four bytes; false when CAPI does not answer.
bool CapiGetVersion(uint8_t abVersion[4]);
// The 64-byte profile of a controller (0: the number of controllers in its first word);
// "CAPI_GET_PROFILE error \n" on failure.
unsigned CapiGetProfile(unsigned nController, uint8_t abProfile[64]);
bool CapiInstalled();
