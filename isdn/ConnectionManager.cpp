#include "isdn/ConnectionManager.h"

#include <algorithm>
#include <chrono>

#include "isdn/CapiBuilders.h"
#include "isdn/CapiFunctions.h"
#include "isdn/CapiNames.h"
#include "isdn/ConnectionHooks.h"
#include "isdn/IsdnSettings.h"
#include "isdn/ProtocolOutput.h"
#include "links/JobState.h"
#include "platform/Clock.h"

CapiConnSlot g_aConnSlot[kSlotCount];
int g_anConnId[kMaxLogicalConnections] = {-1, -1};
int g_nConnId = 0;
uint16_t g_wApplId = 0;
bool g_bListenConfirmed = false;
bool g_bDataConfirmed = false;
bool g_bB3Connected = false;
bool g_bLineDisconnected = false;

namespace {

constexpr unsigned kInfoErrorFrom = 0x100;  // Info values below are success (or a warning)
constexpr uint32_t kInfoMaskUserUser = 8;

const uint8_t* StructOf(const OwnedStruct& owned) { return owned.empty() ? nullptr : owned.data(); }

// A struct with the given head bytes and text, kept with a 0 byte behind the text.
OwnedStruct MakeStruct(std::initializer_list<uint8_t> head, const std::string& strText) {
    OwnedStruct owned(1 + head.size() + strText.size() + 1, 0);
    owned[0] = uint8_t(head.size() + strText.size());
    std::copy(strText.begin(), strText.end(), std::copy(head.begin(), head.end(), owned.begin() + 1));
    return owned;
}

bool IsValidSlot(int nSlot) { return nSlot >= 0 && nSlot < kSlotCount && g_aConnSlot[nSlot].bInUse; }

long long WholeSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(ClockNow().time_since_epoch()).count();
}

int AllocSlot() {
    for (int i = 0; i < kSlotCount; ++i) {
        if (!g_aConnSlot[i].bInUse) {
            g_aConnSlot[i] = CapiConnSlot{};
            g_aConnSlot[i].bInUse = true;
            return i;
        }
    }
    return -1;
}

void FreeSlot(int nSlot) { g_aConnSlot[nSlot] = CapiConnSlot{}; }

int FindSlotByPLCI(uint32_t dwPlci) {
    for (int i = 0; i < kSlotCount; ++i) {
        if (g_aConnSlot[i].bInUse && g_aConnSlot[i].dwPlci == dwPlci) {
            return i;
        }
    }
    return -1;
}

int FindSlotByNCCI(uint32_t dwNcci) {
    for (int i = 0; i < kSlotCount; ++i) {
        if (g_aConnSlot[i].bInUse && g_aConnSlot[i].dwNcci == dwNcci) {
            return i;
        }
    }
    return -1;
}

int CountSlotsOnController(uint32_t dwController) {
    int nCount = 0;
    for (const CapiConnSlot& slot : g_aConnSlot) {
        nCount += slot.bInUse && slot.dwController == dwController ? 1 : 0;
    }
    return nCount;
}

void SetSlotState(int nSlot, int nState) {
    g_aConnSlot[nSlot].nState = nState;
    GetIsdnHooks().OnSlotStateChanged(nSlot, nState);
}

void StoreSlotState(int nSlot, int nState) { g_aConnSlot[nSlot].nState = nState; }

int GetBChannelCount(unsigned nController) {
    uint8_t abProfile[64] = {};
    if (CapiGetProfile(nController, abProfile) != CAPI_NOERROR) {
        return 0;
    }
    return abProfile[2] | (abProfile[3] << 8);
}

// The CIP value of the mask's lowest set bit; 0 for an empty mask.
uint16_t CipValueOf(uint32_t dwCipMask) {
    for (uint16_t w = 0; w < 32; ++w) {
        if (dwCipMask & (1u << w)) {
            return w;
        }
    }
    return 0;
}

unsigned Connect(int& nConnId, const std::string& strCalled, const std::string& strCalling, uint32_t dwCipMask,
                 uint16_t wB1, uint16_t wB2, uint16_t wB3, const uint8_t* pB3Configuration) {
    const int nControllers = GetControllerCount();
    uint32_t dwController = 1;
    for (int c = 1; c <= nControllers; ++c) {
        if (CountSlotsOnController(uint32_t(c)) < GetBChannelCount(unsigned(c))) {
            dwController = uint32_t(c);
            break;
        }
    }
    nConnId = AllocSlot();
    if (nConnId < 0) {
        ProtocolPrintf("Error: no available connection identifiers\n");
        return CAPI_MSG_OS_RESOURCE_ERROR;
    }
    CapiConnSlot& slot = g_aConnSlot[nConnId];
    if (!strCalled.empty()) {
        slot.calledNumber = MakeStruct({0x80}, strCalled);
    }
    if (!strCalling.empty()) {
        slot.callingNumber = MakeStruct({0x00, 0x80}, strCalling);
    }
    slot.calledSubaddress = MakeStruct({0x80, 0x50}, "***");

    ConnectReqParams params;
    params.wCIPValue = CipValueOf(dwCipMask);
    params.pCalledPartyNumber = StructOf(slot.calledNumber);
    params.pCallingPartyNumber = StructOf(slot.callingNumber);
    params.pCalledPartySubaddress = StructOf(slot.calledSubaddress);
    params.bprotocol = BProtocol{wB1, wB2, wB3, nullptr, nullptr, pB3Configuration};
    CapiMessage message;
    const unsigned nResult = ConnectReq(message, g_wApplId, uint16_t(nConnId), dwController, params);
    if (nResult != CAPI_NOERROR) {
        FreeSlot(nConnId);
        nConnId = -1;
        ProtocolPrintf("Connect: error in CAPI_PUT_MESSAGE\n");
    }
    return nResult;
}

unsigned SendDataSlot(int nSlot, const uint8_t* pData, size_t nLength, uint16_t wDataHandle) {
    CapiMessage message;
    return DataB3Req(message, g_wApplId, 0, g_aConnSlot[nSlot].dwNcci, pData, uint16_t(nLength), wDataHandle, 0);
}

unsigned PutDisconnectReq(uint32_t dwPlci) {
    CapiMessage message;
    return DisconnectReq(message, g_wApplId, 0, dwPlci, AdditionalInfo{});
}

void ReportInfoError(const CapiMessage& conf) {
    if (g_bVerbose) {
        ProtocolPrintf("Error: Info value 0x%x indicates error, function Handle_Confirmation\n", conf.Info);
        ProtocolPrintf(" ..... %s .....\n", InfoValueText(conf.Info));
    }
}

void Handle_Confirmation() {
    const CapiMessage& conf = g_CapiRxMessage;
    const bool bOk = conf.Info < kInfoErrorFrom;
    if (!bOk) {
        ReportInfoError(conf);
    }
    switch (conf.Command) {
    case CAPI_ALERT:
        if (!bOk) ProtocolPrintf("Error: Info != 0 in ALERT_CONF in function Handle_Confirmation");
        break;
    case CAPI_LISTEN:
        if (!bOk) ProtocolPrintf("Error: Info != 0 in LISTEN_CONF in function Handle_Confirmation");
        break;
    case CAPI_INFO:
        if (!bOk) ProtocolPrintf("Error: Info != 0 in INFO_CONF in function Handle_Confirmation");
        break;
    case CAPI_CONNECT: {
        // The CONNECT_REQ carried its slot as message number.
        const int nSlot = conf.MessageNumber;
        if (!IsValidSlot(nSlot) || g_aConnSlot[nSlot].dwPlci != kNoId) {
            break;
        }
        if (bOk) {
            g_aConnSlot[nSlot].dwPlci = conf.Address;
            g_aConnSlot[nSlot].dwController = conf.Address & 0xFF;
            g_aConnSlot[nSlot].bActive = true;
            SetSlotState(nSlot, D_ConnectPending);
        } else {
            SetSlotState(nSlot, D_ConnectPending);
            SetSlotState(nSlot, Disconnected);
            FreeSlot(nSlot);
            // The call never came up: the session's wait for it ends at once.
            g_bLineDisconnected = true;
        }
        break;
    }
    case CAPI_DISCONNECT: {
        const int nSlot = FindSlotByPLCI(conf.Address);
        if (nSlot < 0) {
            if (!bOk) ProtocolPrintf("Error: invalid PLCI in DISCONNECT_CONF in function Handle_Confirmation");
        } else if (bOk) {
            SetSlotState(nSlot, D_DisconnectPending);
        }
        break;
    }
    case CAPI_CONNECT_B3: {
        const int nSlot = FindSlotByPLCI(conf.Address & 0xFFFF);
        if (nSlot < 0) {
            if (!bOk) ProtocolPrintf("Error: invalid PLCI in CONNECT_B3_CONF in function Handle_Confirmation");
        } else if (bOk) {
            g_aConnSlot[nSlot].dwNcci = conf.Address;
            SetSlotState(nSlot, B_ConnectPending);
        } else {
            PutDisconnectReq(g_aConnSlot[nSlot].dwPlci);
        }
        break;
    }
    case CAPI_DISCONNECT_B3: {
        const int nSlot = FindSlotByNCCI(conf.Address);
        if (nSlot < 0) {
            if (!bOk) ProtocolPrintf("Error: invalid NCCI in DISCONNECT_B3_CONF in function Handle_Confirmation");
        } else if (bOk) {
            g_aConnSlot[nSlot].bActive = true;
            SetSlotState(nSlot, B_DisconnectPending);
        }
        break;
    }
    case CAPI_DATA_B3:
        GetIsdnHooks().OnDataConfirmed(FindSlotByNCCI(conf.Address), conf.DataHandle, conf.Info);
        break;
    default:
        ProtocolPrintf("Error: Confirmation not handled in function Handle_Confirmation");
        break;
    }
}

void OnConnectInd(const CapiMessage& ind) {
    CapiMessage message;
    int nSlot = FindSlotByPLCI(ind.Address);
    if (nSlot < 0) {
        nSlot = AllocSlot();
        if (nSlot < 0) {
            ConnectRespParams reject;
            reject.wReject = 2;
            ConnectResp(message, g_wApplId, ind.MessageNumber, ind.Address, reject);
            return;
        }
        g_aConnSlot[nSlot].dwPlci = ind.Address;
        g_aConnSlot[nSlot].dwController = ind.Address & 0xFF;
    }
    CapiConnSlot& slot = g_aConnSlot[nSlot];
    std::string strCaller;
    if (const uint8_t* pCalling = ind.CallingPartyNumber; pCalling != nullptr && pCalling[0] != 0 && pCalling[0] != 0xFF) {
        slot.callingNumber.assign(pCalling, pCalling + 1 + pCalling[0]);
        slot.callingNumber.push_back(0);
        if (pCalling[0] >= 3) {
            strCaller.assign(reinterpret_cast<const char*>(pCalling) + 3, pCalling[0] - 2);
        }
    }
    AlertReq(message, g_wApplId, 0, ind.Address, AdditionalInfo{});
    StoreSlotState(nSlot, D_ConnectPending);
    GetIsdnHooks().OnIncomingCall(nSlot, strCaller);
    if (IsValidSlot(nSlot)) {
        SetSlotState(nSlot, D_ConnectPending);
    }
}

void OnDataB3Ind(const CapiMessage& ind) {
    const int nSlot = FindSlotByNCCI(ind.Address);
    const uint8_t* pData = CapiDataPointer(ind);
    bool bAnswer = true;
    if (nSlot >= 0 && ind.DataLength != 0 && pData != nullptr) {
        if (ind.DataLength > kMaxBDataLength) {
            ProtocolPrintf("Error: DATA_B3_IND of %u bytes is longer than %u\n", unsigned(ind.DataLength),
                           kMaxBDataLength);
        } else {
            GetIsdnHooks().OnDataReceived(nSlot, pData, ind.DataLength, ind.DataHandle, bAnswer);
        }
    }
    if (bAnswer) {
        CapiMessage message;
        DataB3Resp(message, g_wApplId, ind.MessageNumber, ind.Address, ind.DataHandle);
    }
}

void Handle_Indication() {
    // The response takes the indication's number and address, which the next get overwrites.
    const CapiMessage ind = g_CapiRxMessage;
    CapiMessage message;
    switch (ind.Command) {
    case CAPI_CONNECT:
        OnConnectInd(ind);
        break;
    case CAPI_CONNECT_ACTIVE: {
        const int nSlot = FindSlotByPLCI(ind.Address);
        RespondTo(message, ind);
        if (nSlot >= 0) {
            SetSlotState(nSlot, D_Connected);
            if (g_aConnSlot[nSlot].bActive) {
                ConnectB3Req(message, g_wApplId, 0, ind.Address, nullptr);
            }
        }
        break;
    }
    case CAPI_DISCONNECT: {
        RespondTo(message, ind);
        if (const int nSlot = FindSlotByPLCI(ind.Address); nSlot >= 0) {
            SetSlotState(nSlot, Disconnected);
            FreeSlot(nSlot);
        }
        g_bB3Connected = false;
        g_bLineDisconnected = true;
        break;
    }
    case CAPI_INFO:
        RespondTo(message, ind);
        break;
    case CAPI_CONNECT_B3: {
        const int nSlot = FindSlotByPLCI(ind.Address & 0xFFFF);
        if (nSlot >= 0) {
            g_aConnSlot[nSlot].dwNcci = ind.Address;
        }
        ConnectB3Resp(message, g_wApplId, ind.MessageNumber, ind.Address, 0, nullptr);
        if (nSlot >= 0) {
            SetSlotState(nSlot, B_ConnectPending);
        }
        break;
    }
    case CAPI_CONNECT_B3_ACTIVE: {
        const int nSlot = FindSlotByNCCI(ind.Address);
        RespondTo(message, ind);
        if (nSlot >= 0) {
            g_aConnSlot[nSlot].bActive = false;
            SetSlotState(nSlot, Connected);
            g_bB3Connected = true;
        }
        break;
    }
    case CAPI_DISCONNECT_B3: {
        const int nSlot = FindSlotByNCCI(ind.Address);
        if (nSlot >= 0) {
            g_aConnSlot[nSlot].dwNcci = kNoId;
        }
        RespondTo(message, ind);
        if (g_bVerbose) {
            ProtocolPrintf("  Reason_B3 0x%04X: %s\n", ind.Reason_B3, InfoValueText(ind.Reason_B3));
        }
        if (nSlot >= 0) {
            SetSlotState(nSlot, D_Connected);
            if (g_aConnSlot[nSlot].bActive) {
                PutDisconnectReq(g_aConnSlot[nSlot].dwPlci);
            }
        }
        break;
    }
    case CAPI_DATA_B3:
        OnDataB3Ind(ind);
        break;
    default:
        // CAPI wants every indication answered, those the link makes no use of too.
        if (GetParamList(ind.Command, CAPI_RESP) != nullptr) {
            RespondTo(message, ind);
        }
        ProtocolPrintf("Error: Indication not handled in function Handle_Indication");
        break;
    }
}

}  // namespace

bool IsDialNumber(const std::string& strNumber) {
    if (strNumber.empty() || strNumber.size() > kMaxDialDigits) {
        return false;
    }
    for (const char c : strNumber) {
        if (!((c >= '0' && c <= '9') || c == '*' || c == '#')) {
            return false;
        }
    }
    return true;
}

int RegisterCAPI() {
    if (!CapiInstalled()) {
        ProtocolPrintf("\nError: ISDN-driver not installed\n");
        return 0;
    }
    const int nControllers = GetControllerCount();
    if (nControllers == 0) {
        ProtocolPrintf("\nError: No ISDN-controller installed\n");
        return 0;
    }
    unsigned nResult = 0;
    g_wApplId = CapiRegister(kMaxLogicalConnections, kMaxBDataBlocks, kMaxBDataLength, nResult);
    if (g_wApplId == 0) {
        ProtocolPrintf("\nError: registering the application in function RegisterCAPI, ");
        ProtocolPrintf("code: %04X\n", nResult);
        return 0;
    }
    return nControllers;
}

void ReleaseCAPI() {
    if (g_wApplId == 0) {
        return;
    }
    const unsigned nResult = CapiRelease(g_wApplId);
    g_wApplId = 0;
    if (nResult != CAPI_NOERROR) {
        ProtocolPrintf("Error: deregistering the application in function ReleaseCAPI, ");
        ProtocolPrintf("code: 0x%04X\n", nResult);
    }
}

void ClearSlots() {
    for (int i = 0; i < kSlotCount; ++i) {
        FreeSlot(i);
    }
}

int GetControllerCount() {
    uint8_t abProfile[64] = {};
    if (CapiGetProfile(0, abProfile) != CAPI_NOERROR) {
        return 0;
    }
    return abProfile[0] | (abProfile[1] << 8);
}

unsigned ListenAllControllers(uint32_t dwCipMask) {
    const int nControllers = GetControllerCount();
    for (int c = 1; c <= nControllers; ++c) {
        ListenReqParams params;
        params.dwInfoMask = kInfoMaskUserUser;
        params.dwCIPmask = dwCipMask;
        CapiMessage message;
        if (const unsigned nResult = ListenReq(message, g_wApplId, 0, uint32_t(c), params); nResult != CAPI_NOERROR) {
            return nResult;
        }
    }
    return CAPI_NOERROR;
}

unsigned Connect_h(int& nConnId, const std::string& strCallingNumber, uint32_t dwCipMask, uint16_t wB1,
                   uint16_t wB2, uint16_t wB3, const uint8_t* pB3Configuration) {
    if (nConnId != -1) {
        ProtocolPrintf("Connect_h: Connection is already in use\n");
        return kRefused;
    }
    const std::string strCalled = g_strDestination.Get();
    if (!IsDialNumber(strCalled)) {
        ProtocolPrintf("Connect_h: \"%.*s\" is no number to dial (1 to %zu of 0-9, * and #)\n",
                       int(strCalled.size() > 64 ? 64 : strCalled.size()), strCalled.c_str(), kMaxDialDigits);
        return kRefused;
    }
    if (!strCallingNumber.empty() && !IsDialNumber(strCallingNumber)) {
        ProtocolPrintf("Connect_h: the calling number is no number\n");
        return kRefused;
    }
    return Connect(nConnId, strCalled, strCallingNumber, dwCipMask, wB1, wB2, wB3, pB3Configuration);
}

unsigned SendData_h(int nConnId, const uint8_t* pData, size_t nLength, uint16_t wDataHandle) {
    if (nConnId == -1) {
        ProtocolPrintf("SendData_h: ConnectionID is invalid\n");
        return kRefused;
    }
    if (!IsValidSlot(nConnId) || g_aConnSlot[nConnId].nState != Connected) {
        ProtocolPrintf("SendData_h: slot %d ID %d is not connected\n", FindConnId(nConnId), nConnId);
        return kRefused;
    }
    if (nLength == 0 || nLength > kMaxBDataLength) {
        ProtocolPrintf("SendData_h: a block of %zu bytes cannot be sent\n", nLength);
        return kRefused;
    }
    return SendDataSlot(nConnId, pData, nLength, wDataHandle);
}

void Handle_CAPI_Msg() {
    if (GetCapiMessage(g_CapiRxMessage, g_wApplId) != CAPI_NOERROR) {
        return;
    }
    const CapiMessage& rx = g_CapiRxMessage;
    if (g_bVerbose) {
        ProtocolPrintf("\nGet CAPI message : %s.%s\n", Decode_Command(rx.Command), Decode_Sub(rx.Subcommand));
    }
    if (rx.Subcommand == CAPI_CONF) {
        // Every LISTEN_CONF ends the session's wait, whatever its Info (Handle_Confirmation logs an
        // error Info); a refused DATA_B3_REQ sent nothing, so its wait runs on.
        if (rx.Command == CAPI_LISTEN) {
            g_bListenConfirmed = true;
        } else if (rx.Command == CAPI_DATA_B3 && rx.Info < kInfoErrorFrom) {
            g_bDataConfirmed = true;
        }
        Handle_Confirmation();
    } else if (rx.Subcommand == CAPI_IND) {
        Handle_Indication();
    } else {
        ProtocolPrintf("Error: Unknown subcommand in function Handle_CAPI_Msg\n");
    }
}

unsigned DisconnectSlot(int nSlot) {
    if (!IsValidSlot(nSlot)) {
        return CAPI_NOERROR;
    }
    CapiConnSlot& slot = g_aConnSlot[nSlot];
    CapiMessage message;
    switch (slot.nState) {
    case B_ConnectPending:
    case Connected:
        slot.bActive = true;
        return DisconnectB3Req(message, g_wApplId, 0, slot.dwNcci, nullptr);
    case D_ConnectPending:
    case D_Connected:
    case B_DisconnectPending:
        slot.bActive = true;
        return PutDisconnectReq(slot.dwPlci);
    default:
        return CAPI_NOERROR;
    }
}

void DisconnectAll() {
    for (const int nSlot : g_anConnId) {
        const int nState = GetSlotState(nSlot);
        if (nState >= D_ConnectPending && nState <= B_DisconnectPending) {
            DisconnectSlot(nSlot);
        }
    }
    const long long nStart = WholeSeconds();
    int nLatePolls = 0;
    for (;;) {
        Handle_CAPI_Msg();
        if (g_anConnId[0] == -1 && g_anConnId[1] == -1) {
            return;
        }
        if (WholeSeconds() - nStart > g_IsdnSettings.nWaitLineDisconnection &&
            ++nLatePolls > g_IsdnSettings.nRetryLineDisconnection) {
            return;
        }
    }
}

unsigned AnswerCallSlot(int nSlot, uint16_t wReject, uint16_t wB1, uint16_t wB2, uint16_t wB3,
                        const uint8_t* pB3Configuration) {
    if (!IsValidSlot(nSlot)) {
        return kRefused;
    }
    ConnectRespParams params;
    params.wReject = wReject;
    params.bprotocol = BProtocol{wB1, wB2, wB3, nullptr, nullptr, pB3Configuration};
    CapiMessage message;
    return ConnectResp(message, g_wApplId, 0, g_aConnSlot[nSlot].dwPlci, params);
}

int GetSlotState(int nSlot) { return IsValidSlot(nSlot) ? g_aConnSlot[nSlot].nState : -1; }

int FindConnId(int nSlot) {
    for (int i = 0; i < int(kMaxLogicalConnections); ++i) {
        if (g_anConnId[i] == nSlot) {
            return i;
        }
    }
    return -1;
}

int AddConnId(int nSlot) {
    for (int i = 0; i < int(kMaxLogicalConnections); ++i) {
        if (g_anConnId[i] == -1) {
            g_anConnId[i] = nSlot;
            return i;
        }
    }
    return -1;
}

void RemoveConnId(int nEntry) {
    if (nEntry >= 0 && nEntry < int(kMaxLogicalConnections)) {
        g_anConnId[nEntry] = -1;
    }
}
