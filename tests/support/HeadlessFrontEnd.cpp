#include "tests/support/HeadlessFrontEnd.h"

#include <chrono>

#include "links/JobState.h"

CHeadlessFrontEnd::CHeadlessFrontEnd() { SetFrontEnd(this); }

CHeadlessFrontEnd::~CHeadlessFrontEnd() { SetFrontEnd(nullptr); }

void CHeadlessFrontEnd::Notify(FrontEndNotification notification) {
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (notification.kind == NotificationKind::SessionDone) {
            m_bSessionDone = true;
        }
        if (notification.kind == NotificationKind::UsbDetached) {
            g_bUsbDetached.store(true);
        }
        m_notifications.push_back(std::move(notification));
    }
    m_cv.notify_all();
}

int CHeadlessFrontEnd::AskMessageBox(const MessageBoxRequest& request) {
    MessageBoxHandler handler;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_messageBoxes.push_back(request);
        handler = m_handler;
    }
    return handler ? handler(request) : IDOK;
}

void CHeadlessFrontEnd::SetMessageBoxHandler(MessageBoxHandler handler) {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_handler = std::move(handler);
}

size_t CHeadlessFrontEnd::NotificationCount() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_notifications.size();
}

std::vector<std::string> CHeadlessFrontEnd::MonitorLines() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    std::vector<std::string> lines;
    for (const FrontEndNotification& notification : m_notifications) {
        if (notification.kind == NotificationKind::MonitorLine) {
            lines.push_back(notification.strText);
        }
    }
    return lines;
}

std::vector<MessageBoxRequest> CHeadlessFrontEnd::MessageBoxes() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_messageBoxes;
}

std::vector<FrontEndNotification> CHeadlessFrontEnd::Notifications() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_notifications;
}

bool CHeadlessFrontEnd::WaitForSessionDone(int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_bSessionDone; });
}

void CHeadlessFrontEnd::ClearSessionDone() {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_bSessionDone = false;
}

void CHeadlessFrontEnd::Clear() {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_notifications.clear();
}
