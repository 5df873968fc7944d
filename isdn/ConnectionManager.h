// The ISDN connection manager: registers the application, refuses incoming calls, places one
// outgoing data call, sends data blocks on it, takes in received blocks and clears the call. It
// keeps a table of connection slots that follow the CAPI 2.0 call phases and answers every
// indication. It has no thread of its own: it works only when the session polls Handle_CAPI_Msg,
// which takes at most one message per call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The registration: 2 logical connections, 7 B-data blocks of at most 2048 bytes.
inline constexpr unsigned kMaxLogicalConnections = 2;
inline constexpr unsigned kMaxBDataBlocks = 7;
inline constexpr unsigned kMaxBDataLength = 2048;

inline constexpr uint32_t kNoId = 0xFFFFFFFF;  // PLCI, NCCI or controller not known
inline constexpr unsigned kRefused = 0xFFFF;   // a call of the connection interface refused here

enum SlotState : int {
    Disconnected = 0,
    D_ConnectPending = 1,
    D_Connected = 2,
    B_ConnectPending = 3,
    Connected = 4,
    B_DisconnectPending = 5,
    D_DisconnectPending = 6,
};

// A CAPI struct owned by a slot: length byte, content and a 0 byte behind it; empty: the empty struct.
using OwnedStruct = std::vector<uint8_t>;

struct CapiConnSlot {
    bool bInUse = false;
    uint32_t dwPlci = kNoId;
    uint32_t dwNcci = kNoId;
    uint32_t dwController = kNoId;
    int nState = Disconnected;
    bool bActive = false;  // this side drives the next step
    OwnedStruct calledNumber;
    OwnedStruct callingNumber;
    OwnedStruct calledSubaddress;
};

inline constexpr int kSlotCount = 8;
extern CapiConnSlot g_aConnSlot[kSlotCount];

// The session's connection ids: slot indexes, -1 while none.
extern int g_anConnId[kMaxLogicalConnections];
extern int g_nConnId;  // the entry of g_anConnId the session sends on

extern uint16_t g_wApplId;  // 0 while not registered
// Set here; the session clears them when it arms a wait.
extern bool g_bListenConfirmed;  // a LISTEN_CONF without error came
extern bool g_bDataConfirmed;    // a DATA_B3_CONF without error came
extern bool g_bB3Connected;      // CONNECT_B3_ACTIVE_IND; cleared on DISCONNECT_IND
extern bool g_bLineDisconnected; // DISCONNECT_IND, or the call could not be set up

// Registration. RegisterCAPI returns the number of controllers, 0 on failure.
int RegisterCAPI();
// Releases the registration once; a later call does nothing.
void ReleaseCAPI();
void ClearSlots();
int GetControllerCount();
// A LISTEN_REQ to each controller; 0, or the first failing put's result.
unsigned ListenAllControllers(uint32_t dwCipMask);

// The connection interface: 0, a CAPI 2.0 result, or kRefused.
// Places a call to g_strDestination on the connection id nConnId, which must be -1.
unsigned Connect_h(int& nConnId, const std::string& strCallingNumber, uint32_t dwCipMask, uint16_t wB1,
                   uint16_t wB2, uint16_t wB3, const uint8_t* pB3Configuration);
// Sends a block of at most kMaxBDataLength bytes on a connected slot; the data must stay unchanged
// until its DATA_B3_CONF.
unsigned SendData_h(int nConnId, const uint8_t* pData, size_t nLength, uint16_t wDataHandle);
// One poll: takes at most one message and handles it.
void Handle_CAPI_Msg();
// Clears every connection of g_anConnId and polls until they are gone or the line-disconnection
// waits of g_IsdnSettings have run out.
void DisconnectAll();

// Slot operations the session's hooks use.
unsigned DisconnectSlot(int nSlot);
unsigned AnswerCallSlot(int nSlot, uint16_t wReject, uint16_t wB1, uint16_t wB2, uint16_t wB3,
                        const uint8_t* pB3Configuration);
int GetSlotState(int nSlot);  // -1 for a slot index out of range
int FindConnId(int nSlot);    // the g_anConnId entry holding the slot, or -1
int AddConnId(int nSlot);     // into the first free entry; that entry, or -1
void RemoveConnId(int nEntry);

// Whether a called number can be dialled: 1 to kMaxDialDigits of 0-9, '*' and '#'.
inline constexpr size_t kMaxDialDigits = 253;  // the struct's one-byte length field holds digits + 1
bool IsDialNumber(const std::string& strNumber);
