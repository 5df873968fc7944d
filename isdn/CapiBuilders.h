// Putting and getting messages through the codec, and one builder per message the link sends.
// Each builder fills the record with the message's header and parameters (every struct not named
// empty, every multi-struct composed) and returns the result of PutCapiMessage.
#pragma once

#include <cstddef>
#include <cstdint>

#include "isdn/CapiMessage.h"

// The one buffer every outgoing message is encoded into; the longest message the link builds is a
// CONNECT_REQ with a called number of at most 253 digits. libcapi20's remote module copies a
// DATA_B3_REQ's data (at most 2048 bytes) into the buffer behind the message, so the buffer has
// room for both.
inline constexpr size_t kCapiMessageMax = 1024;
inline constexpr size_t kCapiWireSize = kCapiMessageMax + 2048;
extern uint8_t g_abCapiWire[kCapiWireSize];
// The one record every incoming message is decoded into; its structs point into the message, which
// stays valid until the next get.
extern CapiMessage g_CapiRxMessage;

// With g_bVerbose the line "\nPut CAPI message : %s.%s\n"; encodes into g_abCapiWire and puts it.
// A message that does not fit the buffer is not put: CAPI_ILLEGAL_MESSAGE.
unsigned PutCapiMessage(CapiMessage& message);
// Gets the next message and decodes it into the record; returns the get's result
// (CAPI_RECEIVE_QUEUE_EMPTY when nothing came).
unsigned GetCapiMessage(CapiMessage& message, uint16_t wApplId);

// The four empty members of AdditionalInfo.
struct AdditionalInfo {
    const uint8_t* pBChannelinformation = nullptr;
    const uint8_t* pKeypadfacility = nullptr;
    const uint8_t* pUseruserdata = nullptr;
    const uint8_t* pFacilitydataarray = nullptr;
};

struct BProtocol {
    uint16_t wB1protocol = 0;
    uint16_t wB2protocol = 0;
    uint16_t wB3protocol = 0;
    const uint8_t* pB1configuration = nullptr;
    const uint8_t* pB2configuration = nullptr;
    const uint8_t* pB3configuration = nullptr;
};

struct ConnectReqParams {
    uint16_t wCIPValue = 0;
    const uint8_t* pCalledPartyNumber = nullptr;
    const uint8_t* pCallingPartyNumber = nullptr;
    const uint8_t* pCalledPartySubaddress = nullptr;
    const uint8_t* pCallingPartySubaddress = nullptr;
    BProtocol bprotocol;
    const uint8_t* pBC = nullptr;
    const uint8_t* pLLC = nullptr;
    const uint8_t* pHLC = nullptr;
    AdditionalInfo additional;
};

struct ListenReqParams {
    uint32_t dwInfoMask = 0;
    uint32_t dwCIPmask = 0;
    uint32_t dwCIPmask2 = 0;
    const uint8_t* pCallingPartyNumber = nullptr;
    const uint8_t* pCallingPartySubaddress = nullptr;
};

struct ConnectRespParams {
    uint16_t wReject = 0;
    BProtocol bprotocol;
    const uint8_t* pConnectedNumber = nullptr;
    const uint8_t* pConnectedSubaddress = nullptr;
    const uint8_t* pLLC = nullptr;
    AdditionalInfo additional;
};

// Requests.
unsigned ListenReq(CapiMessage& m, uint16_t wApplId, uint16_t wNumber, uint32_t dwController, const ListenReqParams& p);
unsigned ConnectReq(CapiMessage& m, uint16_t wApplId, uint16_t wNumber, uint32_t dwController,
                    const ConnectReqParams& p);
unsigned AlertReq(CapiMessage& m, uint16_t wApplId, uint16_t wNumber, uint32_t dwPlci, const AdditionalInfo& p);
unsigned ConnectB3Req(CapiMessage& m, uint16_t wApplId, uint16_t wNumber, uint32_t dwPlci, const uint8_t* pNCPI);
unsigned DataB3Req(CapiMessage& m, uint16_t wApplId, uint16_t wNumber, uint32_t dwNcci, const uint8_t* pData,
                   uint16_t wDataLength, uint16_t wDataHandle, uint16_t wFlags);
unsigned DisconnectB3Req(CapiMessage& m, uint16_t wApplId, uint16_t wNumber, uint32_t dwNcci, const uint8_t* pNCPI);
unsigned DisconnectReq(CapiMessage& m, uint16_t wApplId, uint16_t wNumber, uint32_t dwPlci, const AdditionalInfo& p);

// Responses.
unsigned ConnectResp(CapiMessage& m, uint16_t wApplId, uint16_t wNumber, uint32_t dwPlci, const ConnectRespParams& p);
unsigned ConnectB3Resp(CapiMessage& m, uint16_t wApplId, uint16_t wNumber, uint32_t dwNcci, uint16_t wReject,
                       const uint8_t* pNCPI);
unsigned DataB3Resp(CapiMessage& m, uint16_t wApplId, uint16_t wNumber, uint32_t dwNcci, uint16_t wDataHandle);
// The response of an indication whose response carries nothing but its address (CONNECT_ACTIVE,
// CONNECT_B3_ACTIVE, DISCONNECT_B3, DISCONNECT, INFO, RESET_B3, CONNECT_B3_T90_ACTIVE), and of
// FACILITY and MANUFACTURER, whose responses echo the indication's selector or identification.
unsigned RespondTo(CapiMessage& m, const CapiMessage& indication);
