// The transfer link of the USB link: ZMODEM's bytes travel as the payload of the device's data
// transfers (a write of n bytes is one transfer, or several of at most kUsbZmodemPiece bytes), and
// the received transfers' bytes are read as one stream, at most kUsbMaxPending of them ahead of the
// reads: a device that sends more is treated as removed (g_bUsbDetached is set, with a trace line).
// The link has gone once the device's removal notice has set g_bUsbDetached. The fast paths are the
// USB ones (transfer/UsbFastPath.h).
#pragma once

#include <cstdint>
#include <deque>

#include "platform/UsbDriver.h"
#include "transfer/TransferLink.h"

inline constexpr int kUsbZmodemPiece = 1024;
inline constexpr int kUsbMaxPending = 256 * 1024;

class CUsbTransferLink final : public CTransferLink {
public:
    explicit CUsbTransferLink(UsbHandle hDevice) : m_hDevice(hDevice) {}

    int Write(const uint8_t* pBytes, int nCount) override;
    int Read(uint8_t* pBuffer, int nCount) override;
    int PendingInput() override;
    void WaitForInput(Milliseconds timeout) override;
    int DropInput() override;
    void DropOutput() override {}
    bool IsLost() override;
    int FastDataSend(CZmodemSession& session) override;
    int FastDataReceive(CZmodemSession& session) override;

private:
    // Moves every transfer that has arrived behind the pending bytes; false when the device failed
    // or overran the pending bytes.
    bool Gather();

    UsbHandle m_hDevice;
    std::deque<uint8_t> m_pending;
};
