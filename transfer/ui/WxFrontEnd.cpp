#include "transfer/ui/WxFrontEnd.h"

#include <wx/thread.h>
#include <wx/utils.h>

#include "links/JobState.h"
#include "transfer/ui/FileTransferDlg.h"
#include "transfer/ui/MessageBox.h"

namespace {

constexpr int kNextBatchDelayMs = 1;

bool IsTransferUpdate(const FrontEndNotification& notification) {
    return notification.kind == NotificationKind::TransferText || notification.kind == NotificationKind::TransferProgress;
}

}  // namespace

CWxFrontEnd::CWxFrontEnd() : m_nextBatchTimer(this) {
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Drain(); });
    // Each in a turn of its own, before any job has started.
    CallAfter([] { CFileTransferDlg::PrepareBanner(); });
    CallAfter([] { CFileTransferDlg::PrepareWindow(); });
}

CWxFrontEnd::~CWxFrontEnd() {
    Shutdown();
    CloseTransferWindow();
}

bool CWxFrontEnd::Enqueue(Item item) {
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (m_bShutdown) {
            return false;
        }
        // The GUI thread's own post is handled at once when nothing waits before it; anything else
        // waits its turn. (Handling the queue here instead would run other threads' requests, with
        // their message boxes, inside whatever the caller is doing.)
        if (!wxThread::IsMain() || !m_queue.empty()) {
            if (MergeIntoQueued(item)) {
                return true;
            }
            m_queue.push_back(std::move(item));
            // Posted under the lock, so that no post can follow Shutdown.
            if (!m_bDrainPosted) {
                m_bDrainPosted = true;
                CallAfter(&CWxFrontEnd::Drain);
            }
            return true;
        }
    }
    Deliver(item);
    return true;
}

void CWxFrontEnd::Notify(FrontEndNotification notification) {
    Item item;
    item.notification = std::move(notification);
    Enqueue(std::move(item));
}

int CWxFrontEnd::AskMessageBox(const MessageBoxRequest& request) {
    if (wxThread::IsMain()) {
        return ShowMessageBox(request);
    }
    Item item;
    item.request = request;
    item.pAnswer = std::make_shared<std::promise<int>>();
    std::future<int> answer = item.pAnswer->get_future();
    if (!Enqueue(std::move(item))) {
        return IDCANCEL;
    }
    // The user's answer; Shutdown answers a request that is still waiting.
    return answer.get();
}

void CWxFrontEnd::Shutdown() {
    std::deque<Item> dropped;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_bShutdown = true;
        dropped.swap(m_queue);
    }
    for (Item& item : dropped) {
        if (item.pAnswer) {
            item.pAnswer->set_value(IDCANCEL);
        }
    }
}

bool CWxFrontEnd::MergeIntoQueued(Item& item) {
    if (!item.notification || !IsTransferUpdate(*item.notification)) {
        return false;
    }
    // Back to the last item that is not a window update (a request, a monitor line, the window's
    // opening or closing): the updates after it only set fields, so their order does not matter.
    for (auto at = m_queue.rbegin(); at != m_queue.rend() && at->notification && IsTransferUpdate(*at->notification);
         ++at) {
        FrontEndNotification& queued = *at->notification;
        if (queued.kind == item.notification->kind && queued.field == item.notification->field) {
            queued = std::move(*item.notification);
            return true;
        }
    }
    return false;
}

void CWxFrontEnd::Drain() {
    // The items waiting now; what comes meanwhile waits for the loop's next turn.
    size_t nBatch = 0;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        nBatch = m_queue.size();
    }
    for (size_t n = 0; n < nBatch; ++n) {
        Item item;
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            if (m_queue.empty()) {
                break;  // Shutdown dropped them
            }
            item = std::move(m_queue.front());
            m_queue.pop_front();
        }
        Deliver(item);
    }
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_queue.empty()) {
        m_bDrainPosted = false;
        return;
    }
    // A timer, not CallAfter: posted events are all handled before the loop goes on.
    m_nextBatchTimer.StartOnce(kNextBatchDelayMs);
}

void CWxFrontEnd::Deliver(Item& item) {
    if (item.pAnswer) {
        item.pAnswer->set_value(ShowMessageBox(item.request));
        return;
    }
    HandleNotification(*item.notification);
}

void CWxFrontEnd::HandleNotification(FrontEndNotification& notification) {
    switch (notification.kind) {
        case NotificationKind::MonitorLine:
            if (m_pClient != nullptr) {
                m_pClient->OnMonitorLine(notification.strText);
            }
            break;
        case NotificationKind::SessionDone:
            if (m_pClient != nullptr) {
                m_pClient->OnSessionDone();
            }
            break;
        case NotificationKind::TransferOpen:
            CloseTransferWindow();
            m_pTransferDlg = new CFileTransferDlg(std::move(notification.pCancelSink), notification.nTotal);
            m_pTransferDlg->Show();
            break;
        case NotificationKind::TransferText:
            if (m_pTransferDlg != nullptr) {
                m_pTransferDlg->SetField(notification.field, notification.strText);
            }
            break;
        case NotificationKind::TransferProgress:
            if (m_pTransferDlg != nullptr) {
                m_pTransferDlg->SetProgress(notification.nCurrent, notification.nTotal);
            }
            break;
        case NotificationKind::TransferClose:
            CloseTransferWindow();
            break;
        case NotificationKind::TransferBusy:
            if (notification.nCurrent != 0) {
                wxBeginBusyCursor();
            } else if (wxIsBusy()) {
                wxEndBusyCursor();
            }
            break;
        case NotificationKind::UsbDetached:
            // The device has gone: the USB session and its transfer stop at their next check.
            g_bUsbDetached.store(true);
            break;
    }
}

void CWxFrontEnd::CloseTransferWindow() {
    if (m_pTransferDlg != nullptr) {
        m_pTransferDlg->Destroy();
        m_pTransferDlg = nullptr;
    }
}
