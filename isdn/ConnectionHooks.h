// What the connection manager tells the ISDN session: an incoming call, a slot's new state, a
// confirmed and a received data block. CIsdnSessionHooks is the session's side; a tool that differs
// derives from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CIsdnHooks {
public:
    virtual ~CIsdnHooks() = default;
    virtual void OnIncomingCall(int nSlot, const std::string& strCaller) = 0;
    virtual void OnSlotStateChanged(int nSlot, int nState) = 0;
    virtual void OnDataConfirmed(int nSlot, uint16_t wDataHandle, uint16_t wInfo) = 0;
    // A block of 1 to kMaxBDataLength bytes. Leaving bAnswer set has the manager send DATA_B3_RESP;
    // a hook that clears it answers the block itself.
    virtual void OnDataReceived(int nSlot, const uint8_t* pData, size_t nLength, uint16_t wDataHandle,
                                bool& bAnswer) = 0;
};

// The session's receive block: the last block received, with a 0 byte behind it.
inline constexpr size_t kRxBlockSize = 16384;
extern uint8_t g_abRxBlock[kRxBlockSize];
extern size_t g_nRxBlockLength;

class CIsdnSessionHooks : public CIsdnHooks {
public:
    // Enters the call in a free connection id; with none free, rejects it.
    void OnIncomingCall(int nSlot, const std::string& strCaller) override;
    // A slot that became Disconnected frees its connection id.
    void OnSlotStateChanged(int nSlot, int nState) override;
    void OnDataConfirmed(int, uint16_t, uint16_t) override {}
    // Keeps the block in g_abRxBlock, dumps it with g_bVerbose, classifies it and logs it in the
    // packet log.
    void OnDataReceived(int nSlot, const uint8_t* pData, size_t nLength, uint16_t wDataHandle,
                        bool& bAnswer) override;

protected:
    // Sorts the block in g_abRxBlock and writes its label to the packet log.
    virtual void ClassifyPacket();
    // The packet-log line after the label: the first 15 bytes as "%02x " each.
    virtual void WritePacketLogBytes(const uint8_t* pData, size_t nLength);
};

// The hooks the manager calls: the session's unless a tool or a test installed others.
CIsdnHooks& GetIsdnHooks();
void SetIsdnHooks(CIsdnHooks* hooks);
