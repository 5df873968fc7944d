// The CAPI 2.0 message record and its generic codec. A message is an 8-byte header (total length,
// application id, command, subcommand, message number) followed by the parameters its command and
// subcommand define, little-endian, with "structs" that carry their own length (one byte, or 0xFF
// and a u16 for the long form). One table of parameter descriptors and one parameter list per
// message drive one encoder and one decoder.
#pragma once

#include <cstddef>
#include <cstdint>

// Commands.
inline constexpr uint8_t CAPI_ALERT = 0x01;
inline constexpr uint8_t CAPI_CONNECT = 0x02;
inline constexpr uint8_t CAPI_CONNECT_ACTIVE = 0x03;
inline constexpr uint8_t CAPI_DISCONNECT = 0x04;
inline constexpr uint8_t CAPI_LISTEN = 0x05;
inline constexpr uint8_t CAPI_INFO = 0x08;
inline constexpr uint8_t CAPI_SELECT_B_PROTOCOL = 0x41;
inline constexpr uint8_t CAPI_FACILITY = 0x80;
inline constexpr uint8_t CAPI_CONNECT_B3 = 0x82;
inline constexpr uint8_t CAPI_CONNECT_B3_ACTIVE = 0x83;
inline constexpr uint8_t CAPI_DISCONNECT_B3 = 0x84;
inline constexpr uint8_t CAPI_DATA_B3 = 0x86;
inline constexpr uint8_t CAPI_RESET_B3 = 0x87;
inline constexpr uint8_t CAPI_CONNECT_B3_T90_ACTIVE = 0x88;
inline constexpr uint8_t CAPI_MANUFACTURER = 0xFF;

// Subcommands.
inline constexpr uint8_t CAPI_REQ = 0x80;
inline constexpr uint8_t CAPI_CONF = 0x81;
inline constexpr uint8_t CAPI_IND = 0x82;
inline constexpr uint8_t CAPI_RESP = 0x83;

// CAPI 2.0 results the link uses.
inline constexpr unsigned CAPI_NOERROR = 0x0000;
inline constexpr unsigned CAPI_ILLEGAL_APPLICATION = 0x1101;
inline constexpr unsigned CAPI_ILLEGAL_MESSAGE = 0x1102;  // also: a message that does not fit its buffer
inline constexpr unsigned CAPI_RECEIVE_QUEUE_EMPTY = 0x1104;
inline constexpr unsigned CAPI_MSG_OS_RESOURCE_ERROR = 0x1108;
inline constexpr unsigned CAPI_NOT_INSTALLED = 0x1009;

// DATA_B3_REQ and DATA_B3_IND carry the data's address. Where addresses are 64 bits wide they use
// the 30-byte form: the 32-bit Data field stays 0 and the address follows Flags as Data64.
inline constexpr bool kCapiData64 = sizeof(void*) == 8;

// The message record: the header, then one field per parameter (descriptor entries 3 to 49).
// A struct field points at a struct's length byte (null: empty struct); a multi-struct field is a
// flag, 0 compose (its members are coded) or 1 default (coded as an empty struct). The record owns
// nothing: encoded structs belong to the caller, decoded ones lie inside the received message.
struct CapiMessage {
    uint16_t ApplID;
    uint8_t Command;
    uint8_t Subcommand;
    uint16_t MessageNumber;
    uint32_t Address;  // Controller/PLCI/NCCI
    uint32_t AdditionalInfo;
    const uint8_t* B1configuration;
    uint16_t B1protocol;
    const uint8_t* B2configuration;
    uint16_t B2protocol;
    const uint8_t* B3configuration;
    uint16_t B3protocol;
    const uint8_t* BC;
    const uint8_t* BChannelinformation;
    uint32_t BProtocol;
    const uint8_t* CalledPartyNumber;
    const uint8_t* CalledPartySubaddress;
    const uint8_t* CallingPartyNumber;
    const uint8_t* CallingPartySubaddress;
    uint32_t CIPmask;
    uint32_t CIPmask2;
    uint16_t CIPValue;
    uint32_t Class;
    const uint8_t* ConnectedNumber;
    const uint8_t* ConnectedSubaddress;
    uint32_t Data;
    uint16_t DataHandle;
    uint16_t DataLength;
    const uint8_t* FacilityConfirmationParameter;
    const uint8_t* Facilitydataarray;
    const uint8_t* FacilityIndicationParameter;
    const uint8_t* FacilityRequestParameter;
    const uint8_t* FacilityResponseParameters;
    uint16_t FacilitySelector;
    uint16_t Flags;
    uint32_t Function;
    const uint8_t* HLC;
    uint16_t Info;
    const uint8_t* InfoElement;
    uint32_t InfoMask;
    uint16_t InfoNumber;
    const uint8_t* Keypadfacility;
    const uint8_t* LLC;
    const uint8_t* ManuData;
    uint32_t ManuID;
    const uint8_t* NCPI;
    uint16_t Reason;
    uint16_t Reason_B3;
    uint16_t Reject;
    const uint8_t* Useruserdata;
    uint64_t Data64;
    uint32_t nWireLength;  // bytes of the wire message (its length field after decoding)
};

inline constexpr uint8_t MULTI_COMPOSE = 0;
inline constexpr uint8_t MULTI_DEFAULT = 1;

// Parameter kinds.
enum CapiParamKind : uint8_t {
    CAPI_KIND_BYTE = 1,
    CAPI_KIND_WORD = 2,
    CAPI_KIND_DWORD = 3,
    CAPI_KIND_STRUCT = 4,
    CAPI_KIND_MULTI = 5,
    CAPI_KIND_END = 6,
    CAPI_KIND_QWORD = 7,
};

struct CapiParamDesc {
    CapiParamKind kind;
    size_t nOffset;  // of the field in CapiMessage
};

inline constexpr int kCapiParamCount = 50;
inline constexpr uint8_t CAPI_PARAM_END = 1;  // closes a list or a multi-struct
inline constexpr uint8_t CAPI_PARAM_DATA = 24;
inline constexpr uint8_t CAPI_PARAM_DATA_LENGTH = 26;
inline constexpr uint8_t CAPI_PARAM_DATA64 = 49;

extern const CapiParamDesc g_aCapiParamDesc[kCapiParamCount];
extern const char* const g_apszCapiParamName[kCapiParamCount];  // null for entries 0 to 2

inline constexpr int kCapiMessageKinds = 72;
// Index of (command, subcommand) into the message tables; -1 for a command or subcommand that
// CAPI 2.0 does not define.
int GetParamListIndex(uint8_t byCommand, uint8_t bySubcommand);
// The message's parameter list (descriptor entries in wire order, ended by CAPI_PARAM_END), or
// null when the message has none defined: such a message is its header alone.
const uint8_t* GetParamList(uint8_t byCommand, uint8_t bySubcommand);
// "DATA_B3_REQ", ...; "unknown" for a message that has no list.
const char* GetCapiMessageName(uint8_t byCommand, uint8_t bySubcommand);

// Zeroes the record and sets its header fields.
void InitCapiMessage(CapiMessage& message, uint16_t wApplId, uint8_t byCommand, uint8_t bySubcommand,
                     uint16_t wMessageNumber, uint32_t dwAddress);

// Writes the message into pWire (nCapacity bytes). Returns the message's length, or 0 when it does
// not fit (nothing usable is then in pWire).
size_t EncodeCapiMessage(CapiMessage& message, uint8_t* pWire, size_t nCapacity);

// Reads a message of nAvailable bytes. Decoding stops at the message's own length field (or at
// nAvailable when that is shorter): parameters that lie beyond stay zero, structs null. Returns
// false when not even the 8-byte header is there (the record is then zeroed).
bool DecodeCapiMessage(CapiMessage& message, const uint8_t* pWire, size_t nAvailable);

// The u16 length field of a wire message's header.
inline uint16_t CapiWireLength(const uint8_t* pWire) { return uint16_t(pWire[0] | (pWire[1] << 8)); }

// The address of a DATA_B3 message's data, from Data64 where the 30-byte form is used.
inline const uint8_t* CapiDataPointer(const CapiMessage& message) {
    if constexpr (kCapiData64) {
        return reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(message.Data64));
    } else {
        return reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(message.Data));
    }
}
void SetCapiDataPointer(CapiMessage& message, const uint8_t* pData);
