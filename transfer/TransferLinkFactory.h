// Which transfer link a link code stands for. The calling session hands the runner its link's
// handle; the high byte of the link code picks the implementation.
//
// Adding a link: give TransferLinkHandle a field for its handle (the LAN link's control thread,
// the USB link's device) and return its CTransferLink from MakeTransferLink's case.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/UsbDriver.h"
#include "transfer/TransferLink.h"

class CSerialPort;
class CTCPThread;

struct TransferLinkHandle {
    CSerialPort* pSerialPort = nullptr;  // serial and modem links: the session's open port
    CTCPThread* pTcpThread = nullptr;    // LAN link: the session's control thread
    UsbHandle hUsbDevice = kNoUsbDevice;  // USB link: the session's open device
};

// The high byte of a link code, by which every link decision is taken.
inline constexpr uint16_t LinkKindOf(uint16_t wLinkCode) { return static_cast<uint16_t>(wLinkCode & 0xFF00); }

// The link for a code and handle; nullptr when the handle is missing or the link is not built.
std::unique_ptr<CTransferLink> MakeTransferLink(uint16_t wLinkCode, const TransferLinkHandle& hLink);
