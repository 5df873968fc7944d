// The USB link's transport, in both tools: the device (CUsbDevice over the driver library,
// platform/UsbDriver.h), the frame sender and packet reader on which the shared negotiation and
// block confirmation run (CUsbPacketLink), and the access step that answers the system's
// "PASSWORD: " prompt with the access word, carried in terminal-character frames
//   02 14 10 <count high> <count low> <characters> 03.
// Each driver transfer is one frame. A packet read is handed out when the transfer begins with a
// whole frame by the tool's length rule and holds no more than the 64 bytes of a packet buffer
// (bytes behind the frame are ignored); a prompt read takes the characters between a terminal
// frame's head and tail. A write fails unless the whole frame went. The link has gone once the
// driver's removal notice has set g_bUsbDetached.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "links/PacketLink.h"
#include "links/SerialTransport.h"
#include "links/UsbFrames.h"
#include "platform/UsbDriver.h"

// The driver call a tool reads with: the database tool's ReadWithSetupPacket, the upgrade tool's Read.
enum class UsbReadCall { WithSetupPacket, Plain };

// The driver's device handle of one session.
class CUsbDevice {
public:
    explicit CUsbDevice(UsbReadCall eReadCall = UsbReadCall::WithSetupPacket) : m_eReadCall(eReadCall) {}
    virtual ~CUsbDevice();
    CUsbDevice(const CUsbDevice&) = delete;
    CUsbDevice& operator=(const CUsbDevice&) = delete;

    // 0, or -1 when no device could be opened.
    int Open();
    // One transfer of at most n bytes: its length, 0 when none has arrived, -1 on a failed read,
    // without a device, or for a transfer longer than n.
    int Read(uint8_t* pBuffer, int n);
    // 1 when all n bytes went, else 0; -1 without a device.
    int Write(const uint8_t* pBytes, int n);
    int Close();
    UsbHandle Handle() const { return m_hDevice; }

private:
    const UsbReadCall m_eReadCall;
    UsbHandle m_hDevice = kNoUsbDevice;
};

// What the tools' access steps do differently on USB. In both, a failed driver read ends the
// prompt wait.
struct UsbAccessTraits {
    // The database tool pauses 500 ms before each prompt read; the upgrade tool reads at once.
    bool bPauseBeforePromptRead;
    // The fewest bytes of a read whose characters are matched: in the database tool a frame with at
    // least one character; in the upgrade tool a head and a tail with nothing between them too.
    int nLeastPromptRead;
    // A read of fewer bytes (or none) ends the wait (the upgrade tool) or counts as nothing yet.
    bool bShortReadEndsWait;
    // Unmatched prompt text goes to the monitor (else to the trace file alone).
    bool bUnmatchedTextIsStatusLine;
};

extern const UsbAccessTraits kDbUsbAccess;
extern const UsbAccessTraits kUpgradeUsbAccess;

// The database tool's packet-link row on USB.
extern const CPacketLinkTraits kUsbLinkTraits;

class CUsbPacketLink final : public CPacketLink {
public:
    CUsbPacketLink(CUsbDevice& device, std::string strAccessWord, const CPacketLinkTraits& traits,
                   const UsbAccessTraits& access);

    CUsbDevice& Device() { return m_device; }
    const std::string& AccessWord() const { return m_strAccessWord; }
    const UsbAccessTraits& Access() const { return m_access; }
    // Received text for a log line, the access word masked (a system may echo it).
    std::string MaskReceivedText(const uint8_t* pBytes, int nCount);

    // The frame in one driver write, then its "WriteData[%d]:" dump (the password masked).
    bool SendFrame(const std::vector<uint8_t>& frame) override;
    // One frame of at most nSize (≤ 64) bytes; -1 when none came within kUsbPacketWait or the
    // transfer that came does not begin with a whole frame.
    int ReadPacket(uint8_t* pBuffer, int nSize) override;
    bool IsLinkLost() override;
    const CPacketLinkTraits& Traits() const override { return m_traits; }

private:
    CUsbDevice& m_device;
    std::string m_strAccessWord;
    CAccessWordMask m_receivedMask;
    const CPacketLinkTraits& m_traits;
    const UsbAccessTraits& m_access;
};

// How long a packet read waits for the system's frame.
inline constexpr Milliseconds kUsbPacketWait{5000};
// How long one prompt read of the upgrade tool waits for a frame.
inline constexpr Milliseconds kUsbPromptReadWait{500};

bool USB_IsLinkLost();
bool USB_Open(CUsbDevice& device);
bool USB_Close(CUsbDevice& device);
bool USB_SendEnter(CUsbPacketLink& link);
// Up to seven prompt reads; the match of "PASSWORD: " carries over between them.
bool USB_WaitPrompt(CUsbPacketLink& link);
bool USB_SendAccessWord(CUsbPacketLink& link);
// Enter, the prompt (three waits at most), the access word and CR.
bool USB_AccessSystem(CUsbPacketLink& link);
