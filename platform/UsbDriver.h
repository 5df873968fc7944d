// The USB driver library: the calls through which both tools reach the system's USB device. The
// device is served on a local SOCK_SEQPACKET socket (its path is the profile's
// [USBConfiguration] Endpoint, by default "tkx-usb-device" in the user's runtime folder, or without
// one in the user's own folder "tkx-<uid>" in the temporary folder). The access word and the
// administrator password go through this socket, so the device is taken only from a server that
// runs as the user or as root, and the private folder only when it is a directory of the user's
// own that nobody else may enter (it is made with mode 0700 when missing). Each socket message is
// one USB transfer: a kind byte, then its bytes:
//   kUsbMsgData    the transfer's data bytes (both ways);
//   kUsbMsgSetup   PC to device: a setup packet, its six fields big-endian (u8, u8, u16 x 4);
//   kUsbMsgRemoved device to PC: the device goes; it closes the socket right after.
// A closed socket counts as removal too. After removal every call fails; once, and only when a
// front end was registered for the handle, the library posts NotificationKind::UsbDetached to it.
//
// A read never waits: it hands out the bytes of one data transfer that has arrived (messages are
// taken off the socket by the library's own thread as they come, at most kUsbMaxQueued of them
// ahead of the reads: the rest wait in the socket, as a device waits while the host's reads are
// all taken), or 0 when none has. A negative result is a failure. A write waits while the device
// takes nothing, at most kUsbWriteWait; a device that stands still for longer counts as removed.
// What the library has to say (why an open failed, a transfer too long to take, a device held back
// by the full queue or one that took no write) goes to the trace sink given at the open.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/Clock.h"

class CFrontEnd;

using UsbHandle = int;
inline constexpr UsbHandle kNoUsbDevice = -1;

inline constexpr uint8_t kUsbMsgData = 0x01;
inline constexpr uint8_t kUsbMsgSetup = 0x02;
inline constexpr uint8_t kUsbMsgRemoved = 0x03;
// The largest transfer either side sends (a fast-path frame is 1030 bytes).
inline constexpr int kUsbMaxTransfer = 4096;
// The most received transfers the library holds ahead of the reads.
inline constexpr int kUsbMaxQueued = 64;
// The longest a write waits for the device to take it: as long as a frame read waits for the
// device's answer. A device that takes nothing for this long has stopped.
inline constexpr Milliseconds kUsbWriteWait{5000};

using UsbTraceSink = std::function<void(const std::string&)>;

namespace usbdrv {

// The endpoint the device is served on.
std::filesystem::path DeviceEndpoint();

// A fresh handle for the device, or kNoUsbDevice when it cannot be reached or is refused (its
// server runs as another user, or the private folder is not the user's own); the sink hears why,
// and later what the handle's reads meet.
UsbHandle hOpenDevice(const UsbTraceSink& trace = {});
int CloseDevice(UsbHandle hDevice);
// The next data transfer that has arrived: its full length (the bytes beyond nLength are not
// copied, so a result above nLength means the transfer did not fit), 0 when none has, -1 when the
// handle is unknown, the device has gone, or the transfer was longer than kUsbMaxTransfer (the
// sink hears "USB transfer of %d bytes cut to %d"). pSetup is the library's setup area; not used.
int ReadWithSetupPacket(UsbHandle hDevice, uint8_t* pBuffer, int nLength, uint8_t* pSetup);
int Read(UsbHandle hDevice, uint8_t* pBuffer, int nLength);
// One data transfer of nLength bytes (1 to kUsbMaxTransfer): the bytes written, or -1 (also when
// the device took nothing for kUsbWriteWait: it then counts as removed, and the sink hears why).
int WriteWithSetupPacket(UsbHandle hDevice, const uint8_t* pBuffer, int nLength);
int Write(UsbHandle hDevice, const uint8_t* pBuffer, int nLength);
// A setup packet; 0 when it went, else nonzero.
uint32_t dwSendSetupPacket(UsbHandle hDevice, uint8_t byRequestType, uint8_t byRequest, uint16_t wValue,
                           uint16_t wIndex, uint16_t wData, uint16_t wLength);
// The removal notice for the handle goes to window (once). 0, or -1 for an unknown handle.
int RegisterNotificationWindowHandle(UsbHandle hDevice, CFrontEnd& window);
// For tests: how many received transfers wait for a read on the handle.
int QueuedTransfers(UsbHandle hDevice);

}  // namespace usbdrv
