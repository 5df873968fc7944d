#include "isdn/CapiMessage.h"

#include <array>
#include <cstring>

#define CAPI_FIELD(kind, name) CapiParamDesc{kind, offsetof(CapiMessage, name)}

const CapiParamDesc g_aCapiParamDesc[kCapiParamCount] = {
    {CAPI_KIND_END, 0},
    {CAPI_KIND_END, 0},
    {CAPI_KIND_END, 0},
    CAPI_FIELD(CAPI_KIND_DWORD, Address),
    CAPI_FIELD(CAPI_KIND_MULTI, AdditionalInfo),
    CAPI_FIELD(CAPI_KIND_STRUCT, B1configuration),
    CAPI_FIELD(CAPI_KIND_WORD, B1protocol),
    CAPI_FIELD(CAPI_KIND_STRUCT, B2configuration),
    CAPI_FIELD(CAPI_KIND_WORD, B2protocol),
    CAPI_FIELD(CAPI_KIND_STRUCT, B3configuration),
    CAPI_FIELD(CAPI_KIND_WORD, B3protocol),
    CAPI_FIELD(CAPI_KIND_STRUCT, BC),
    CAPI_FIELD(CAPI_KIND_STRUCT, BChannelinformation),
    CAPI_FIELD(CAPI_KIND_MULTI, BProtocol),
    CAPI_FIELD(CAPI_KIND_STRUCT, CalledPartyNumber),
    CAPI_FIELD(CAPI_KIND_STRUCT, CalledPartySubaddress),
    CAPI_FIELD(CAPI_KIND_STRUCT, CallingPartyNumber),
    CAPI_FIELD(CAPI_KIND_STRUCT, CallingPartySubaddress),
    CAPI_FIELD(CAPI_KIND_DWORD, CIPmask),
    CAPI_FIELD(CAPI_KIND_DWORD, CIPmask2),
    CAPI_FIELD(CAPI_KIND_WORD, CIPValue),
    CAPI_FIELD(CAPI_KIND_DWORD, Class),
    CAPI_FIELD(CAPI_KIND_STRUCT, ConnectedNumber),
    CAPI_FIELD(CAPI_KIND_STRUCT, ConnectedSubaddress),
    CAPI_FIELD(CAPI_KIND_DWORD, Data),
    CAPI_FIELD(CAPI_KIND_WORD, DataHandle),
    CAPI_FIELD(CAPI_KIND_WORD, DataLength),
    CAPI_FIELD(CAPI_KIND_STRUCT, FacilityConfirmationParameter),
    CAPI_FIELD(CAPI_KIND_STRUCT, Facilitydataarray),
    CAPI_FIELD(CAPI_KIND_STRUCT, FacilityIndicationParameter),
    CAPI_FIELD(CAPI_KIND_STRUCT, FacilityRequestParameter),
    CAPI_FIELD(CAPI_KIND_STRUCT, FacilityResponseParameters),
    CAPI_FIELD(CAPI_KIND_WORD, FacilitySelector),
    CAPI_FIELD(CAPI_KIND_WORD, Flags),
    CAPI_FIELD(CAPI_KIND_DWORD, Function),
    CAPI_FIELD(CAPI_KIND_STRUCT, HLC),
    CAPI_FIELD(CAPI_KIND_WORD, Info),
    CAPI_FIELD(CAPI_KIND_STRUCT, InfoElement),
    CAPI_FIELD(CAPI_KIND_DWORD, InfoMask),
    CAPI_FIELD(CAPI_KIND_WORD, InfoNumber),
    CAPI_FIELD(CAPI_KIND_STRUCT, Keypadfacility),
    CAPI_FIELD(CAPI_KIND_STRUCT, LLC),
    CAPI_FIELD(CAPI_KIND_STRUCT, ManuData),
    CAPI_FIELD(CAPI_KIND_DWORD, ManuID),
    CAPI_FIELD(CAPI_KIND_STRUCT, NCPI),
    CAPI_FIELD(CAPI_KIND_WORD, Reason),
    CAPI_FIELD(CAPI_KIND_WORD, Reason_B3),
    CAPI_FIELD(CAPI_KIND_WORD, Reject),
    CAPI_FIELD(CAPI_KIND_STRUCT, Useruserdata),
    CAPI_FIELD(CAPI_KIND_QWORD, Data64),
};

#undef CAPI_FIELD

const char* const g_apszCapiParamName[kCapiParamCount] = {
    nullptr, nullptr, nullptr, "Controller/PLCI/NCCI", "AdditionalInfo", "B1configuration", "B1protocol",
    "B2configuration", "B2protocol", "B3configuration", "B3protocol", "BC", "BChannelinformation", "BProtocol",
    "CalledPartyNumber", "CalledPartySubaddress", "CallingPartyNumber", "CallingPartySubaddress", "CIPmask",
    "CIPmask2", "CIPValue", "Class", "ConnectedNumber", "ConnectedSubaddress", "Data", "DataHandle",
    "DataLength", "FacilityConfirmationParameter", "Facilitydataarray", "FacilityIndicationParameter",
    "FacilityRequestParameter", "FacilityResponseParameters", "FacilitySelector", "Flags", "Function", "HLC",
    "Info", "InfoElement", "InfoMask", "InfoNumber", "Keypadfacility", "LLC", "ManuData", "ManuID", "NCPI",
    "Reason", "Reason_B3", "Reject", "Useruserdata", "Data64",
};

namespace {

// Parameter entry numbers, for the lists below.
enum : uint8_t {
    END = CAPI_PARAM_END, ADDR = 3, ADDITIONAL = 4, B1CFG = 5, B1 = 6, B2CFG = 7, B2 = 8, B3CFG = 9, B3 = 10,
    BC = 11, BCHANNEL = 12, BPROTOCOL = 13, CALLED = 14, CALLED_SUB = 15, CALLING = 16, CALLING_SUB = 17,
    CIPMASK = 18, CIPMASK2 = 19, CIPVALUE = 20, CLASS = 21, CONNECTED = 22, CONNECTED_SUB = 23, DATA = 24,
    HANDLE = 25, LENGTH = 26, FAC_CONF = 27, FAC_DATA = 28, FAC_IND = 29, FAC_REQ = 30, FAC_RESP = 31,
    FAC_SELECTOR = 32, FLAGS = 33, FUNCTION = 34, HLC = 35, INFO = 36, INFO_ELEMENT = 37, INFO_MASK = 38,
    INFO_NUMBER = 39, KEYPAD = 40, LLC = 41, MANU_DATA = 42, MANU_ID = 43, NCPI = 44, REASON = 45,
    REASON_B3 = 46, REJECT = 47, USERUSER = 48, DATA64 = 49,
};

#define ADDITIONAL_INFO ADDITIONAL, BCHANNEL, KEYPAD, USERUSER, FAC_DATA, END
#define B_PROTOCOL BPROTOCOL, B1, B2, B3, B1CFG, B2CFG, B3CFG, END

constexpr uint8_t kAlertReq[] = {ADDR, ADDITIONAL_INFO, END};
constexpr uint8_t kAddrInfo[] = {ADDR, INFO, END};  // the CONF of most requests
constexpr uint8_t kAddrOnly[] = {ADDR, END};         // most responses
constexpr uint8_t kConnectReq[] = {ADDR, CIPVALUE, CALLED, CALLING, CALLED_SUB, CALLING_SUB,
                                   B_PROTOCOL, BC, LLC, HLC, ADDITIONAL_INFO, END};
constexpr uint8_t kConnectInd[] = {ADDR, CIPVALUE, CALLED, CALLING, CALLED_SUB, CALLING_SUB,
                                   BC, LLC, HLC, ADDITIONAL_INFO, END};
constexpr uint8_t kConnectResp[] = {ADDR, REJECT, B_PROTOCOL, CONNECTED, CONNECTED_SUB, LLC, ADDITIONAL_INFO, END};
constexpr uint8_t kConnectActiveInd[] = {ADDR, CONNECTED, CONNECTED_SUB, LLC, END};
constexpr uint8_t kDisconnectInd[] = {ADDR, REASON, END};
constexpr uint8_t kListenReq[] = {ADDR, INFO_MASK, CIPMASK, CIPMASK2, CALLING, CALLING_SUB, END};
constexpr uint8_t kInfoReq[] = {ADDR, CALLED, ADDITIONAL_INFO, END};
constexpr uint8_t kInfoInd[] = {ADDR, INFO_NUMBER, INFO_ELEMENT, END};
constexpr uint8_t kFacilityReq[] = {ADDR, FAC_SELECTOR, FAC_REQ, END};
constexpr uint8_t kFacilityConf[] = {ADDR, INFO, FAC_SELECTOR, FAC_CONF, END};
constexpr uint8_t kFacilityInd[] = {ADDR, FAC_SELECTOR, FAC_IND, END};
constexpr uint8_t kFacilityResp[] = {ADDR, FAC_SELECTOR, FAC_RESP, END};
constexpr uint8_t kSelectBProtocolReq[] = {ADDR, B_PROTOCOL, END};
constexpr uint8_t kAddrNcpi[] = {ADDR, NCPI, END};
constexpr uint8_t kConnectB3Resp[] = {ADDR, REJECT, NCPI, END};
constexpr uint8_t kDisconnectB3Ind[] = {ADDR, REASON_B3, NCPI, END};
constexpr uint8_t kDataB3[] = {ADDR, DATA, LENGTH, HANDLE, FLAGS, kCapiData64 ? DATA64 : END, END};
constexpr uint8_t kDataB3Conf[] = {ADDR, HANDLE, INFO, END};
constexpr uint8_t kDataB3Resp[] = {ADDR, HANDLE, END};
constexpr uint8_t kManufacturer[] = {ADDR, MANU_ID, CLASS, FUNCTION, MANU_DATA, END};

#undef ADDITIONAL_INFO
#undef B_PROTOCOL

// The command's position in a row of 18.
int CommandPosition(uint8_t byCommand) {
    switch (byCommand) {
    case CAPI_ALERT:
    case CAPI_CONNECT:
    case CAPI_CONNECT_ACTIVE:
    case CAPI_DISCONNECT:
    case CAPI_LISTEN:
    case CAPI_INFO:
        return byCommand;
    case CAPI_MANUFACTURER:
        return 6;
    case CAPI_SELECT_B_PROTOCOL:
        return 10;
    case CAPI_FACILITY:
    case CAPI_CONNECT_B3:
    case CAPI_CONNECT_B3_ACTIVE:
    case CAPI_DISCONNECT_B3:
    case CAPI_DATA_B3:
    case CAPI_RESET_B3:
    case CAPI_CONNECT_B3_T90_ACTIVE:
        return (byCommand & 0x0F) + 9;
    default:
        return -1;
    }
}

struct MessageDef {
    const char* szName = nullptr;
    const uint8_t* pList = nullptr;
};

using MessageTable = std::array<MessageDef, kCapiMessageKinds>;

void Define(MessageTable& table, uint8_t byCommand, uint8_t bySub, const char* szName, const uint8_t* pList) {
    const int nIndex = GetParamListIndex(byCommand, bySub);
    if (nIndex >= 0 && size_t(nIndex) < table.size()) {
        table[size_t(nIndex)] = MessageDef{szName, pList};
    }
}

MessageTable MakeMessageTable() {
    MessageTable t{};
    Define(t, CAPI_ALERT, CAPI_REQ, "ALERT_REQ", kAlertReq);
    Define(t, CAPI_ALERT, CAPI_CONF, "ALERT_CONF", kAddrInfo);
    Define(t, CAPI_CONNECT, CAPI_REQ, "CONNECT_REQ", kConnectReq);
    Define(t, CAPI_CONNECT, CAPI_CONF, "CONNECT_CONF", kAddrInfo);
    Define(t, CAPI_CONNECT, CAPI_IND, "CONNECT_IND", kConnectInd);
    Define(t, CAPI_CONNECT, CAPI_RESP, "CONNECT_RESP", kConnectResp);
    Define(t, CAPI_CONNECT_ACTIVE, CAPI_IND, "CONNECT_ACTIVE_IND", kConnectActiveInd);
    Define(t, CAPI_CONNECT_ACTIVE, CAPI_RESP, "CONNECT_ACTIVE_RESP", kAddrOnly);
    Define(t, CAPI_DISCONNECT, CAPI_REQ, "DISCONNECT_REQ", kAlertReq);
    Define(t, CAPI_DISCONNECT, CAPI_CONF, "DISCONNECT_CONF", kAddrInfo);
    Define(t, CAPI_DISCONNECT, CAPI_IND, "DISCONNECT_IND", kDisconnectInd);
    Define(t, CAPI_DISCONNECT, CAPI_RESP, "DISCONNECT_RESP", kAddrOnly);
    Define(t, CAPI_LISTEN, CAPI_REQ, "LISTEN_REQ", kListenReq);
    Define(t, CAPI_LISTEN, CAPI_CONF, "LISTEN_CONF", kAddrInfo);
    Define(t, CAPI_INFO, CAPI_REQ, "INFO_REQ", kInfoReq);
    Define(t, CAPI_INFO, CAPI_CONF, "INFO_CONF", kAddrInfo);
    Define(t, CAPI_INFO, CAPI_IND, "INFO_IND", kInfoInd);
    Define(t, CAPI_INFO, CAPI_RESP, "INFO_RESP", kAddrOnly);
    Define(t, CAPI_FACILITY, CAPI_REQ, "FACILITY_REQ", kFacilityReq);
    Define(t, CAPI_FACILITY, CAPI_CONF, "FACILITY_CONF", kFacilityConf);
    Define(t, CAPI_FACILITY, CAPI_IND, "FACILITY_IND", kFacilityInd);
    Define(t, CAPI_FACILITY, CAPI_RESP, "FACILITY_RESP", kFacilityResp);
    Define(t, CAPI_SELECT_B_PROTOCOL, CAPI_REQ, "SELECT_B_PROTOCOL_REQ", kSelectBProtocolReq);
    Define(t, CAPI_SELECT_B_PROTOCOL, CAPI_CONF, "SELECT_B_PROTOCOL_CONF", kAddrInfo);
    Define(t, CAPI_CONNECT_B3, CAPI_REQ, "CONNECT_B3_REQ", kAddrNcpi);
    Define(t, CAPI_CONNECT_B3, CAPI_CONF, "CONNECT_B3_CONF", kAddrInfo);
    Define(t, CAPI_CONNECT_B3, CAPI_IND, "CONNECT_B3_IND", kAddrNcpi);
    Define(t, CAPI_CONNECT_B3, CAPI_RESP, "CONNECT_B3_RESP", kConnectB3Resp);
    Define(t, CAPI_CONNECT_B3_ACTIVE, CAPI_IND, "CONNECT_B3_ACTIVE_IND", kAddrNcpi);
    Define(t, CAPI_CONNECT_B3_ACTIVE, CAPI_RESP, "CONNECT_B3_ACTIVE_RESP", kAddrOnly);
    Define(t, CAPI_DISCONNECT_B3, CAPI_REQ, "DISCONNECT_B3_REQ", kAddrNcpi);
    Define(t, CAPI_DISCONNECT_B3, CAPI_CONF, "DISCONNECT_B3_CONF", kAddrInfo);
    Define(t, CAPI_DISCONNECT_B3, CAPI_IND, "DISCONNECT_B3_IND", kDisconnectB3Ind);
    Define(t, CAPI_DISCONNECT_B3, CAPI_RESP, "DISCONNECT_B3_RESP", kAddrOnly);
    Define(t, CAPI_DATA_B3, CAPI_REQ, "DATA_B3_REQ", kDataB3);
    Define(t, CAPI_DATA_B3, CAPI_CONF, "DATA_B3_CONF", kDataB3Conf);
    Define(t, CAPI_DATA_B3, CAPI_IND, "DATA_B3_IND", kDataB3);
    Define(t, CAPI_DATA_B3, CAPI_RESP, "DATA_B3_RESP", kDataB3Resp);
    Define(t, CAPI_RESET_B3, CAPI_REQ, "RESET_B3_REQ", kAddrNcpi);
    Define(t, CAPI_RESET_B3, CAPI_CONF, "RESET_B3_CONF", kAddrInfo);
    Define(t, CAPI_RESET_B3, CAPI_IND, "RESET_B3_IND", kAddrNcpi);
    Define(t, CAPI_RESET_B3, CAPI_RESP, "RESET_B3_RESP", kAddrOnly);
    Define(t, CAPI_CONNECT_B3_T90_ACTIVE, CAPI_IND, "CONNECT_B3_T90_ACTIVE_IND", kAddrNcpi);
    Define(t, CAPI_CONNECT_B3_T90_ACTIVE, CAPI_RESP, "CONNECT_B3_T90_ACTIVE_RESP", kAddrOnly);
    Define(t, CAPI_MANUFACTURER, CAPI_REQ, "MANUFACTURER_REQ", kManufacturer);
    Define(t, CAPI_MANUFACTURER, CAPI_CONF, "MANUFACTURER_CONF", kManufacturer);
    Define(t, CAPI_MANUFACTURER, CAPI_IND, "MANUFACTURER_IND", kManufacturer);
    Define(t, CAPI_MANUFACTURER, CAPI_RESP, "MANUFACTURER_RESP", kManufacturer);
    return t;
}

const MessageTable& Messages() {
    static const MessageTable table = MakeMessageTable();
    return table;
}

uint8_t* FieldOf(CapiMessage& message, uint8_t byEntry) {
    return reinterpret_cast<uint8_t*>(&message) + g_aCapiParamDesc[byEntry].nOffset;
}

size_t IntegerWidth(CapiParamKind kind) {
    switch (kind) {
    case CAPI_KIND_BYTE: return 1;
    case CAPI_KIND_WORD: return 2;
    case CAPI_KIND_DWORD: return 4;
    case CAPI_KIND_QWORD: return 8;
    default: return 0;
    }
}

uint64_t ReadField(const uint8_t* pField, size_t nWidth) {
    uint8_t abValue[8] = {};
    std::memcpy(abValue, pField, nWidth);
    switch (nWidth) {
    case 1: return abValue[0];
    case 2: { uint16_t w; std::memcpy(&w, abValue, 2); return w; }
    case 4: { uint32_t d; std::memcpy(&d, abValue, 4); return d; }
    default: { uint64_t q; std::memcpy(&q, abValue, 8); return q; }
    }
}

void WriteField(uint8_t* pField, size_t nWidth, uint64_t qValue) {
    switch (nWidth) {
    case 1: *pField = uint8_t(qValue); break;
    case 2: { const uint16_t w = uint16_t(qValue); std::memcpy(pField, &w, 2); break; }
    case 4: { const uint32_t d = uint32_t(qValue); std::memcpy(pField, &d, 4); break; }
    default: std::memcpy(pField, &qValue, 8); break;
    }
}

// The position after the end entry that closes the multi-struct whose members start at nPos.
size_t SkipParams(const uint8_t* pList, size_t nPos) {
    int nDepth = 1;
    for (;; ++nPos) {
        const uint8_t byEntry = pList[nPos];
        if (g_aCapiParamDesc[byEntry].kind == CAPI_KIND_MULTI) {
            ++nDepth;
        } else if (byEntry == CAPI_PARAM_END && --nDepth == 0) {
            return nPos + 1;
        }
    }
}

class WireWriter {
public:
    WireWriter(uint8_t* pWire, size_t nCapacity) : m_pWire(pWire), m_nCapacity(nCapacity) {}

    bool Put(const void* pBytes, size_t n) {
        if (!m_bOk || n > m_nCapacity - m_nPos) {
            m_bOk = false;
            return false;
        }
        std::memcpy(m_pWire + m_nPos, pBytes, n);
        m_nPos += n;
        return true;
    }
    bool PutLittle(uint64_t qValue, size_t nWidth) {
        uint8_t ab[8];
        for (size_t i = 0; i < nWidth; ++i) {
            ab[i] = uint8_t(qValue >> (8 * i));
        }
        return Put(ab, nWidth);
    }
    size_t Pos() const { return m_nPos; }
    bool Ok() const { return m_bOk; }
    uint8_t* At(size_t nPos) { return m_pWire + nPos; }

private:
    uint8_t* m_pWire;
    size_t m_nCapacity;
    size_t m_nPos = 8;
    bool m_bOk = true;
};

// Encodes the entries from nPos up to the end entry that closes them; returns the position after it.
size_t EncodeParams(CapiMessage& message, const uint8_t* pList, size_t nPos, WireWriter& out) {
    for (;; ++nPos) {
        const uint8_t byEntry = pList[nPos];
        const CapiParamKind kind = g_aCapiParamDesc[byEntry].kind;
        const uint8_t* pField = FieldOf(message, byEntry);
        if (kind == CAPI_KIND_END) {
            return nPos + 1;
        }
        if (const size_t nWidth = IntegerWidth(kind)) {
            out.PutLittle(ReadField(pField, nWidth), nWidth);
        } else if (kind == CAPI_KIND_STRUCT) {
            const uint8_t* pStruct;
            std::memcpy(&pStruct, pField, sizeof pStruct);
            if (pStruct == nullptr) {
                out.PutLittle(0, 1);
            } else if (pStruct[0] != 0xFF) {
                out.Put(pStruct, 1 + size_t(pStruct[0]));
            } else {
                out.Put(pStruct, 3 + size_t(pStruct[1] | (pStruct[2] << 8)));
            }
        } else if (ReadField(pField, 4) == MULTI_DEFAULT) {
            out.PutLittle(0, 1);
            nPos = SkipParams(pList, nPos + 1) - 1;
        } else {
            const size_t nLengthAt = out.Pos();
            out.PutLittle(0, 1);
            nPos = EncodeParams(message, pList, nPos + 1, out) - 1;
            if (!out.Ok()) {
                return nPos + 1;
            }
            const size_t nCount = out.Pos() - nLengthAt - 1;
            if (nCount < 255) {
                *out.At(nLengthAt) = uint8_t(nCount);
            } else {
                // The long form: 0xFF and a u16 count; the members move up by two bytes.
                const uint8_t abPad[2] = {};
                if (!out.Put(abPad, 2)) {
                    return nPos + 1;
                }
                std::memmove(out.At(nLengthAt + 3), out.At(nLengthAt + 1), nCount);
                *out.At(nLengthAt) = 0xFF;
                *out.At(nLengthAt + 1) = uint8_t(nCount);
                *out.At(nLengthAt + 2) = uint8_t(nCount >> 8);
            }
        }
    }
}

// Reads parameters within [m_nPos, m_nEnd).
struct WireReader {
    const uint8_t* pWire;
    size_t nPos;
    size_t nEnd;
    bool bStopped = false;

    bool Take(size_t n) {
        if (bStopped || n > nEnd - nPos) {
            bStopped = true;
            return false;
        }
        nPos += n;
        return true;
    }
};

// A struct's whole size on the wire (length byte(s) included), or 0 when it does not fit the reader.
size_t StructSize(const WireReader& in) {
    if (in.nPos >= in.nEnd) {
        return 0;
    }
    size_t nSize = 1 + size_t(in.pWire[in.nPos]);
    if (in.pWire[in.nPos] == 0xFF) {
        if (in.nEnd - in.nPos < 3) {
            return 0;
        }
        nSize = 3 + size_t(in.pWire[in.nPos + 1] | (in.pWire[in.nPos + 2] << 8));
    }
    return nSize <= in.nEnd - in.nPos ? nSize : 0;
}

size_t DecodeParams(CapiMessage& message, const uint8_t* pList, size_t nPos, WireReader& in) {
    for (;; ++nPos) {
        const uint8_t byEntry = pList[nPos];
        const CapiParamKind kind = g_aCapiParamDesc[byEntry].kind;
        uint8_t* pField = FieldOf(message, byEntry);
        if (kind == CAPI_KIND_END) {
            return nPos + 1;
        }
        if (in.bStopped) {
            if (kind == CAPI_KIND_MULTI) {
                nPos = SkipParams(pList, nPos + 1) - 1;
            }
            continue;
        }
        if (const size_t nWidth = IntegerWidth(kind)) {
            const size_t nAt = in.nPos;
            if (in.Take(nWidth)) {
                uint64_t qValue = 0;
                for (size_t i = 0; i < nWidth; ++i) {
                    qValue |= uint64_t(in.pWire[nAt + i]) << (8 * i);
                }
                WriteField(pField, nWidth, qValue);
            }
        } else if (kind == CAPI_KIND_STRUCT) {
            const size_t nSize = StructSize(in);
            if (nSize == 0) {
                in.bStopped = true;
                continue;
            }
            const uint8_t* pStruct = in.pWire + in.nPos;
            std::memcpy(pField, &pStruct, sizeof pStruct);
            in.Take(nSize);
        } else {
            const size_t nSize = StructSize(in);
            if (nSize == 0) {
                in.bStopped = true;
                nPos = SkipParams(pList, nPos + 1) - 1;
                continue;
            }
            if (in.pWire[in.nPos] == 0) {
                WriteField(pField, 4, MULTI_DEFAULT);
                in.Take(1);
                nPos = SkipParams(pList, nPos + 1) - 1;
                continue;
            }
            // The members lie within the multi-struct's own length.
            const size_t nHead = in.pWire[in.nPos] == 0xFF ? 3 : 1;
            WireReader members{in.pWire, in.nPos + nHead, in.nPos + nSize};
            WriteField(pField, 4, MULTI_COMPOSE);
            nPos = DecodeParams(message, pList, nPos + 1, members) - 1;
            in.Take(nSize);
        }
    }
}

}  // namespace

int GetParamListIndex(uint8_t byCommand, uint8_t bySubcommand) {
    const int nPosition = CommandPosition(byCommand);
    if (nPosition < 0 || (bySubcommand & 0xFC) != 0x80) {
        return -1;
    }
    return (bySubcommand & 3) * 18 + nPosition;
}

const uint8_t* GetParamList(uint8_t byCommand, uint8_t bySubcommand) {
    const int nIndex = GetParamListIndex(byCommand, bySubcommand);
    return nIndex < 0 ? nullptr : Messages()[size_t(nIndex)].pList;
}

const char* GetCapiMessageName(uint8_t byCommand, uint8_t bySubcommand) {
    const int nIndex = GetParamListIndex(byCommand, bySubcommand);
    const char* szName = nIndex < 0 ? nullptr : Messages()[size_t(nIndex)].szName;
    return szName != nullptr ? szName : "unknown";
}

void InitCapiMessage(CapiMessage& message, uint16_t wApplId, uint8_t byCommand, uint8_t bySubcommand,
                     uint16_t wMessageNumber, uint32_t dwAddress) {
    message = CapiMessage{};
    message.ApplID = wApplId;
    message.Command = byCommand;
    message.Subcommand = bySubcommand;
    message.MessageNumber = wMessageNumber;
    message.Address = dwAddress;
}

size_t EncodeCapiMessage(CapiMessage& message, uint8_t* pWire, size_t nCapacity) {
    if (nCapacity < 8) {
        return 0;
    }
    WireWriter out(pWire, nCapacity > 0xFFFF ? 0xFFFF : nCapacity);
    if (const uint8_t* pList = GetParamList(message.Command, message.Subcommand)) {
        EncodeParams(message, pList, 0, out);
    }
    if (!out.Ok()) {
        return 0;
    }
    const size_t nLength = out.Pos();
    pWire[0] = uint8_t(nLength);
    pWire[1] = uint8_t(nLength >> 8);
    pWire[2] = uint8_t(message.ApplID);
    pWire[3] = uint8_t(message.ApplID >> 8);
    pWire[4] = message.Command;
    pWire[5] = message.Subcommand;
    pWire[6] = uint8_t(message.MessageNumber);
    pWire[7] = uint8_t(message.MessageNumber >> 8);
    message.nWireLength = uint32_t(nLength);
    return nLength;
}

bool DecodeCapiMessage(CapiMessage& message, const uint8_t* pWire, size_t nAvailable) {
    message = CapiMessage{};
    if (nAvailable < 8) {
        return false;
    }
    const size_t nLength = CapiWireLength(pWire);
    message.ApplID = uint16_t(pWire[2] | (pWire[3] << 8));
    message.Command = pWire[4];
    message.Subcommand = pWire[5];
    message.MessageNumber = uint16_t(pWire[6] | (pWire[7] << 8));
    message.nWireLength = uint32_t(nLength);
    const size_t nEnd = nLength < nAvailable ? nLength : nAvailable;
    if (const uint8_t* pList = GetParamList(message.Command, message.Subcommand); pList != nullptr && nEnd > 8) {
        WireReader in{pWire, 8, nEnd};
        DecodeParams(message, pList, 0, in);
    }
    return true;
}

void SetCapiDataPointer(CapiMessage& message, const uint8_t* pData) {
    const auto address = reinterpret_cast<uintptr_t>(pData);
    if constexpr (kCapiData64) {
        message.Data = 0;
        message.Data64 = address;
    } else {
        message.Data = uint32_t(address);
    }
}
