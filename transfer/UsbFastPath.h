// The USB link's fast data paths: the database block (or the software image) through the USB
// device instead of ZMODEM. Upload: data frames 02 <class> 15 <n high> <n low> <n data bytes> 03 of
// at most 1024 data bytes, one driver write each, 20 ms apart (the upgrade tool's class 0x11 frames
// are each preceded by a setup packet). Download: raw pieces of exactly 1024 bytes, one per
// driver read. Nothing is acknowledged. Both paths stop when the device's removal notice has set
// g_bUsbDetached, on the "File Transferring" window's Cancel, and when no transfer has come for
// kUsbFastIdleLimit.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Clock.h"
#include "platform/UsbDriver.h"

class CZmodemSession;

inline constexpr int kUsbFastDataMax = 1024;
inline constexpr Milliseconds kUsbFastIdleLimit{30000};

// The upload frame of a service class around n data bytes (1 to kUsbFastDataMax).
std::vector<uint8_t> BuildUsbDataFrame(uint8_t byClass, const uint8_t* pData, int n);

// Upload: from the block's start to the end of the file (the upgrade tool: the whole image).
// 0 when all went; -1 when the file could not be read, a frame write fell short, the device went
// or the window was cancelled.
int USB_FASTDataSend(CZmodemSession& session, UsbHandle hDevice);

// Download: exactly m_dwDBSize bytes are written from g_dwDBFileOffset on, never a byte beyond.
// 0 when they came; -1 when a read failed or was not 1024 bytes, the device went, nothing came
// for too long or the window was cancelled; 64 when a file write fell short.
int USB_FASTDataReceive(CZmodemSession& session, UsbHandle hDevice);
