#include "transfer/LanTransferLink.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "links/Frames.h"
#include "links/JobState.h"
#include "transfer/SenderPacing.h"
#include "transfer/TcpFastPath.h"
#include "transfer/ZmodemSession.h"

namespace {

// A timed byte read on LAN: a first try and as many more as the tool's sender polls (4, the
// upgrade tool 100), 5 ms apart, each a receive request that polls 21 times 50 ms before it gives up.
constexpr Milliseconds kByteReadTryPause{5};
constexpr Milliseconds kReceiveRequestWait = kTcpReceivePollInterval * (kTcpReceivePollLimit + 1);
int ByteReadTries() { return GetSenderTraits().nLanByteReadPolls + 1; }
Milliseconds ByteReadTimeout() {
    const int nTries = ByteReadTries();
    return nTries * kReceiveRequestWait + (nTries - 1) * kByteReadTryPause;
}

constexpr Milliseconds kSendDoneWait{10000};

}  // namespace

// What the control thread cancels when a send finds the socket closed: the running transfer while
// it runs, nothing before or after.
class CLanTransferLink::CCancelSink final : public CTransferCancelSink {
public:
    void OnTransferCancel() override {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (m_pSession != nullptr) {
            m_pSession->RequestCancel();
        }
    }
    bool CancelRequested() {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_pSession != nullptr && m_pSession->CancelRequested();
    }
    void Attach(CZmodemSession* pSession) {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_pSession = pSession;
    }

private:
    std::mutex m_mutex;
    CZmodemSession* m_pSession = nullptr;
};

CLanTransferLink::CLanTransferLink(CTCPThread& thread) : m_thread(thread), m_pCancelSink(std::make_shared<CCancelSink>()) {}

CLanTransferLink::~CLanTransferLink() { OnTransferEnd(); }

void CLanTransferLink::OnTransferStart(CZmodemSession& session) {
    m_pCancelSink->Attach(&session);
    m_thread.SetTransferDlg(m_pCancelSink);
    m_thread.SetCancelOnClose(true);
}

void CLanTransferLink::OnTransferEnd() {
    m_thread.SetCancelOnClose(false);
    m_pCancelSink->Attach(nullptr);
}

int CLanTransferLink::Write(const uint8_t* pBytes, int nCount) {
    if (!AppendSendBuffer(pBytes, nCount)) {
        m_pCancelSink->OnTransferCancel();
        return 0;
    }
    return TCP_WriteData(m_thread) ? 1 : 0;
}

int CLanTransferLink::Read(uint8_t* pBuffer, int nCount) {
    int nTaken = 0;
    if (g_bQueueMode.load()) {
        nTaken = g_ReceiveQueue.Read(pBuffer, nCount);
    } else {
        nTaken = g_abRecvBuffer.WithLock([&](uint8_t* pData, int& nPending, int) {
            const int nTake = std::clamp(nCount, 0, nPending);
            std::memcpy(pBuffer, pData, static_cast<size_t>(nTake));
            std::memmove(pData, pData + nTake, static_cast<size_t>(nPending - nTake));
            nPending -= nTake;
            return nTake;
        });
    }
    if (nTaken > 0) {
        m_thread.NotifyRoom();
    }
    return nTaken;
}

int CLanTransferLink::PendingInput() {
    if (g_bQueueMode.load()) {
        return g_ReceiveQueue.IsEmpty() ? 0 : 1;
    }
    return g_abRecvBuffer.Count();
}

void CLanTransferLink::WaitForInput(Milliseconds timeout) {
    if (PendingInput() > 0 || IsLost()) {
        return;
    }
    m_thread.WaitForReceived(timeout);
}

int CLanTransferLink::DropInput() {
    if (g_bQueueMode.load()) {
        g_ReceiveQueue.Clear();
    } else {
        g_abRecvBuffer.Clear();
    }
    m_thread.NotifyRoom();
    return -1;
}

void CLanTransferLink::DropOutput() { g_abSendBuffer.Clear(); }

int CLanTransferLink::ByteReadPolls() const { return static_cast<int>(ByteReadTimeout() / kBytePollInterval); }

int CLanTransferLink::BytePollIndexAt(Milliseconds waited) const {
    // A poll of the LAN byte read is one of its tries, not a 5 ms slice of the whole wait.
    return std::min(static_cast<int>(waited / (kReceiveRequestWait + kByteReadTryPause)), ByteReadTries() - 1);
}

void CLanTransferLink::BeforeDataSubPacket() {
    // Looked at in short slices, so that a cancel of the transfer ends the wait at once.
    const Clock::TimePoint deadline = ClockNow() + kSendDoneWait;
    for (Clock::TimePoint now = ClockNow(); now < deadline && !m_pCancelSink->CancelRequested(); now = ClockNow()) {
        const auto slice = std::min<Milliseconds>(kBytePollInterval, std::chrono::ceil<Milliseconds>(deadline - now));
        if (g_evTcpSendDone.WaitFor(slice)) {
            return;
        }
    }
}

int CLanTransferLink::FastDataSend(CZmodemSession& session) { return TCP_FASTDataSend(session, m_thread); }

int CLanTransferLink::FastDataReceive(CZmodemSession& session) { return TCP_FASTDataReceive(session, m_thread); }
