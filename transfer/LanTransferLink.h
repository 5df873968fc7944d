// The transfer link of the LAN link: ZMODEM over the control connection, and the fast paths.
//
// Writes go out through the control thread, one send request per ZMODEM frame, and each send that
// went out releases the sender's wait before its next data sub-packet (g_evTcpSendDone). The
// session runs the data step in queue mode, so the control thread puts what arrives into
// g_ReceiveQueue; reads take the bytes straight out of the queue, in bulk, without a request to the
// thread per byte. A reader that finds nothing waits for the thread's word that bytes came in, as
// long as a timed byte read on LAN always waited: five receive requests of 21 polls of 50 ms each.
// While a transfer runs, a send that finds the control socket closed cancels it.
#pragma once

#include <memory>

#include "links/TcpThread.h"
#include "transfer/TransferLink.h"

class CLanTransferLink final : public CTransferLink {
public:
    explicit CLanTransferLink(CTCPThread& thread);
    ~CLanTransferLink() override;

    // Appends the bytes to the session send buffer and has the thread send them; 1 when they
    // went. A full buffer cancels the transfer.
    int Write(const uint8_t* pBytes, int nCount) override;
    int Read(uint8_t* pBuffer, int nCount) override;
    // Queue mode: 1 while g_ReceiveQueue holds bytes, else 0; outside it, the receive buffer's count.
    int PendingInput() override;
    void WaitForInput(Milliseconds timeout) override;
    int DropInput() override;
    void DropOutput() override;
    bool IsLost() override { return !m_thread.IsConnected(); }
    int ByteReadPolls() const override;
    // The index of the try a byte read has reached, 0 up to the tool's polls on LAN.
    int BytePollIndexAt(Milliseconds waited) const override;
    // Waits at most 10 s for the last send to have gone out; a cancel of the transfer ends the wait.
    void BeforeDataSubPacket() override;
    int FastDataSend(CZmodemSession& session) override;
    int FastDataReceive(CZmodemSession& session) override;
    void OnTransferStart(CZmodemSession& session) override;
    void OnTransferEnd() override;

private:
    class CCancelSink;

    CTCPThread& m_thread;
    std::shared_ptr<CCancelSink> m_pCancelSink;
};
