// A front end without a GUI for tests: it records every notification, answers message boxes with a
// handler the test sets (IDOK by default) and lets a test wait for the end of a session.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/FrontEnd.h"

class CHeadlessFrontEnd final : public CFrontEnd {
public:
    using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;

    CHeadlessFrontEnd();
    ~CHeadlessFrontEnd() override;

    void Notify(FrontEndNotification notification) override;
    int AskMessageBox(const MessageBoxRequest& request) override;

    void SetMessageBoxHandler(MessageBoxHandler handler);

    // Copies of what arrived so far.
    std::vector<std::string> MonitorLines() const;
    std::vector<MessageBoxRequest> MessageBoxes() const;
    std::vector<FrontEndNotification> Notifications() const;
    size_t NotificationCount() const;

    // Waits (in real time) until a SessionDone notification arrived; false after timeoutMs.
    bool WaitForSessionDone(int timeoutMs);
    // Forgets an earlier SessionDone, before the next job starts.
    void ClearSessionDone();
    // Forgets every notification so far (the next case of a table starts afresh).
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<FrontEndNotification> m_notifications;
    std::vector<MessageBoxRequest> m_messageBoxes;
    MessageBoxHandler m_handler;
    bool m_bSessionDone = false;
};
