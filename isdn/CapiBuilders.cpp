#include "isdn/CapiBuilders.h"

#include "isdn/CapiFunctions.h"
#include "isdn/CapiNames.h"
#include "isdn/IsdnSettings.h"
#include "isdn/ProtocolOutput.h"

uint8_t g_abCapiWire[kCapiWireSize];
CapiMessage g_CapiRxMessage;

unsigned PutCapiMessage(CapiMessage& message) {
    if (g_bVerbose) {
        ProtocolPrintf("\nPut CAPI message : %s.%s\n", Decode_Command(message.Command), Decode_Sub(message.Subcommand));
    }
    if (EncodeCapiMessage(message, g_abCapiWire, kCapiMessageMax) == 0) {
        ProtocolPrintf("Error: message too long for the CAPI buffer\n");
        return CAPI_ILLEGAL_MESSAGE;
    }
    return CapiPutMessage(g_abCapiWire, message.ApplID);
}

unsigned GetCapiMessage(CapiMessage& message, uint16_t wApplId) {
    const uint8_t* pWire = nullptr;
    const unsigned nResult = CapiGetMessage(wApplId, pWire);
    if (nResult == CAPI_NOERROR) {
        DecodeCapiMessage(message, pWire, CapiWireLength(pWire));
    }
    return nResult;
}

namespace {

void SetAdditionalInfo(CapiMessage& m, const AdditionalInfo& p) {
    m.AdditionalInfo = MULTI_COMPOSE;
    m.BChannelinformation = p.pBChannelinformation;
    m.Keypadfacility = p.pKeypadfacility;
    m.Useruserdata = p.pUseruserdata;
    m.Facilitydataarray = p.pFacilitydataarray;
}

void SetBProtocol(CapiMessage& m, const BProtocol& p) {
    m.BProtocol = MULTI_COMPOSE;
    m.B1protocol = p.wB1protocol;
    m.B2protocol = p.wB2protocol;
    m.B3protocol = p.wB3protocol;
    m.B1configuration = p.pB1configuration;
    m.B2configuration = p.pB2configuration;
    m.B3configuration = p.pB3configuration;
}

}  // namespace

unsigned ListenReq(CapiMessage& m, uint16_t wApplId, uint16_t wNumber, uint32_t dwController, const ListenReqParams& p) {
    InitCapiMessage(m, wApplId, CAPI_LISTEN, CAPI_REQ, wNumber, dwController);
    m.InfoMask = p.dwInfoMask;
    m.CIPmask = p.dwCIPmask;
    m.CIPmask2 = p.dwCIPmask2;
    m.CallingPartyNumber = p.pCallingPartyNumber;
    m.CallingPartySubaddress = p.pCallingPartySubaddress;
    return PutCapiMessage(m);
}

unsigned ConnectReq(CapiMessage& m, uint16_t wApplId, uint16_t wNumber, uint32_t dwController,
                    const ConnectReqParams& p) {
    InitCapiMessage(m, wApplId, CAPI_CONNECT, CAPI_REQ, wNumber, dwController);
    m.CIPValue = p.wCIPValue;
    m.CalledPartyNumber = p.pCalledPartyNumber;
    m.CallingPartyNumber = p.pCallingPartyNumber;
    m.CalledPartySubaddress = p.pCalledPartySubaddress;
    m.CallingPartySubaddress = p.pCallingPartySubaddress;
    SetBProtocol(m, p.bprotocol);
    m.BC = p.pBC;
    m.LLC = p.pLLC;
    m.HLC = p.pHLC;
    SetAdditionalInfo(m, p.additional);
    return PutCapiMessage(m);
}

unsigned AlertReq(CapiMessage& m, uint16_t wApplId, uint16_t wNumber, uint32_t dwPlci, const AdditionalInfo& p) {
    InitCapiMessage(m, wApplId, CAPI_ALERT, CAPI_REQ, wNumber, dwPlci);
    SetAdditionalInfo(m, p);
    return PutCapiMessage(m);
}

unsigned ConnectB3Req(CapiMessage& m, uint16_t wApplId, uint16_t wNumber, uint32_t dwPlci, const uint8_t* pNCPI) {
    InitCapiMessage(m, wApplId, CAPI_CONNECT_B3, CAPI_REQ, wNumber, dwPlci);
    m.NCPI = pNCPI;
    return PutCapiMessage(m);
}

unsigned DataB3Req(CapiMessage& m, uint16_t wApplId, uint16_t wNumber, uint32_t dwNcci, const uint8_t* pData,
                   uint16_t wDataLength, uint16_t wDataHandle, uint16_t wFlags) {
    InitCapiMessage(m, wApplId, CAPI_DATA_B3, CAPI_REQ, wNumber, dwNcci);
    SetCapiDataPointer(m, pData);
    m.DataLength = wDataLength;
    m.DataHandle = wDataHandle;
    m.Flags = wFlags;
    return PutCapiMessage(m);
}

unsigned DisconnectB3Req(CapiMessage& m, uint16_t wApplId, uint16_t wNumber, uint32_t dwNcci, const uint8_t* pNCPI) {
    InitCapiMessage(m, wApplId, CAPI_DISCONNECT_B3, CAPI_REQ, wNumber, dwNcci);
    m.NCPI = pNCPI;
    return PutCapiMessage(m);
}

unsigned DisconnectReq(CapiMessage& m, uint16_t wApplId, uint16_t wNumber, uint32_t dwPlci, const AdditionalInfo& p) {
    InitCapiMessage(m, wApplId, CAPI_DISCONNECT, CAPI_REQ, wNumber, dwPlci);
    SetAdditionalInfo(m, p);
    return PutCapiMessage(m);
}

unsigned ConnectResp(CapiMessage& m, uint16_t wApplId, uint16_t wNumber, uint32_t dwPlci, const ConnectRespParams& p) {
    InitCapiMessage(m, wApplId, CAPI_CONNECT, CAPI_RESP, wNumber, dwPlci);
    m.Reject = p.wReject;
    SetBProtocol(m, p.bprotocol);
    m.ConnectedNumber = p.pConnectedNumber;
    m.ConnectedSubaddress = p.pConnectedSubaddress;
    m.LLC = p.pLLC;
    SetAdditionalInfo(m, p.additional);
    return PutCapiMessage(m);
}

unsigned ConnectB3Resp(CapiMessage& m, uint16_t wApplId, uint16_t wNumber, uint32_t dwNcci, uint16_t wReject,
                       const uint8_t* pNCPI) {
    InitCapiMessage(m, wApplId, CAPI_CONNECT_B3, CAPI_RESP, wNumber, dwNcci);
    m.Reject = wReject;
    m.NCPI = pNCPI;
    return PutCapiMessage(m);
}

unsigned DataB3Resp(CapiMessage& m, uint16_t wApplId, uint16_t wNumber, uint32_t dwNcci, uint16_t wDataHandle) {
    InitCapiMessage(m, wApplId, CAPI_DATA_B3, CAPI_RESP, wNumber, dwNcci);
    m.DataHandle = wDataHandle;
    return PutCapiMessage(m);
}

unsigned RespondTo(CapiMessage& m, const CapiMessage& indication) {
    InitCapiMessage(m, indication.ApplID, indication.Command, CAPI_RESP, indication.MessageNumber, indication.Address);
    m.FacilitySelector = indication.FacilitySelector;
    m.ManuID = indication.ManuID;
    m.Class = indication.Class;
    m.Function = indication.Function;
    return PutCapiMessage(m);
}
