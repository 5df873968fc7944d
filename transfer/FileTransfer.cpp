#include "transfer/FileTransfer.h"

#include <memory>
#include <mutex>
#include <thread>

#include "links/JobState.h"
#include "links/StatusLog.h"
#include "platform/FrontEnd.h"
#include "transfer/ZmodemReceiver.h"
#include "transfer/ZmodemSender.h"
#include "transfer/ZmodemSession.h"

namespace {

// What the view's Cancel reaches: the running session until its worker has ended, then nothing.
class CTransferCancel final : public CTransferCancelSink {
public:
    explicit CTransferCancel(CZmodemSession& session) : m_pSession(&session) {}

    void OnTransferCancel() override {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (m_pSession != nullptr) {
            m_pSession->RequestCancel();
        }
    }

    // The worker has ended: later cancels do nothing.
    void MarkEnded() {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_pSession = nullptr;
    }

private:
    std::mutex m_mutex;
    CZmodemSession* m_pSession;
};

void PostTransferText(TransferField field, const std::string& strText) {
    FrontEndNotification notification(NotificationKind::TransferText, strText);
    notification.field = field;
    GetFrontEnd().Notify(std::move(notification));
}

}  // namespace

int RunZmodemOnLink(CTransferLink* pLink, const std::string& strPath, uint16_t wLinkCode,
                    TransferDirection direction, ZmodemResult& result) {
    const bool bSend = direction == TransferDirection::Send;
    CNullTransferLink noLink;
    CZmodemSession session(pLink ? *pLink : noLink, wLinkCode,
                           bSend ? CZmodemSession::kModeSend : CZmodemSession::kModeReceive, strPath);
    const auto pCancel = std::make_shared<CTransferCancel>(session);

    FrontEndNotification open(NotificationKind::TransferOpen);
    open.nTotal = m_dwDBSize.load();
    open.pCancelSink = pCancel;
    GetFrontEnd().Notify(std::move(open));
    PostTransferText(TransferField::Protocol, bSend ? "Send ZMODEM32" : "Receive ZMODEM32");
    PostTransferText(TransferField::Status, "Init ZMODEM session...");

    int nResult = ZM_RETRIES;
    if (!pLink) {
        // No link to run on: no worker starts, and the transfer fails.
        PostTransferText(TransferField::Status, "Error in Initializing...");
        if (bSend) {
            GetFrontEnd().AskMessageBox(MessageBoxRequest{"idComDev -- NULL", "", MB_OK});
        }
        pCancel->MarkEnded();
    } else {
        std::thread worker([&session, &pCancel, bSend] {
            // The transfer logs a few lines per sub-packet: gather them while it runs.
            const CTraceBuffering traceBuffering;
            session.Link().OnTransferStart(session);
            if (bSend) {
                ZmodemSendThread(session);
            } else {
                ZmodemReceiveThread(session);
            }
            session.Link().OnTransferEnd();
            pCancel->MarkEnded();
        });
        worker.join();
        nResult = session.Result();
        // A cancel that reached the worker before its end (from the view, or from the link)
        // never ends in success.
        if (session.CancelRequested() && nResult == ZM_DONE) {
            nResult = ZM_RETRIES;
        }
        result.tStart = session.StartTime();
        result.tEnd = session.EndTime();
        if (!bSend) {
            result.szFileName = session.ReceivedFileName();
        }
        result.dwBytes = session.State().dwBytes;
        result.nCps = session.Cps();
        result.nErrors = session.State().nTotalErrors;
    }
    result.nResult = nResult;
    GetFrontEnd().Notify(FrontEndNotification(NotificationKind::TransferClose));
    return nResult;
}

int RunZmodemSend(const TransferLinkHandle& hLink, const std::string& strPath, uint16_t wLinkCode,
                  ZmodemResult& result) {
    const std::unique_ptr<CTransferLink> pLink = MakeTransferLink(wLinkCode, hLink);
    return RunZmodemOnLink(pLink.get(), strPath, wLinkCode, TransferDirection::Send, result);
}

int RunZmodemReceive(const TransferLinkHandle& hLink, const std::string& strPath, uint16_t wLinkCode,
                     ZmodemResult& result) {
    const std::unique_ptr<CTransferLink> pLink = MakeTransferLink(wLinkCode, hLink);
    return RunZmodemOnLink(pLink.get(), strPath, wLinkCode, TransferDirection::Receive, result);
}
