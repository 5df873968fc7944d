// The transfer link of the serial and modem links: writes go to the port; reads come from
// g_ReceiveQueue while the session runs the serial watch thread (queue mode), else from the port.
// On the modem link nothing is written or read once the call has dropped, which IsLost reports.
#pragma once

#include "platform/SerialPort.h"
#include "transfer/TransferLink.h"

class CSerialTransferLink final : public CTransferLink {
public:
    CSerialTransferLink(CSerialPort& port, bool bModem);

    int Write(const uint8_t* pBytes, int nCount) override;
    int Read(uint8_t* pBuffer, int nCount) override;
    int PendingInput() override;
    void WaitForInput(Milliseconds timeout) override;
    int DropInput() override;
    void DropOutput() override;
    bool IsLost() override;
    // About a second of the line at the job's baud rate.
    int HeaderHuntLimit() const override;

private:
    bool CallDown() const;

    CSerialPort& m_port;
    const bool m_bModem;
};
