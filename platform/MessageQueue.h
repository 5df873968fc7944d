// A thread's message queue: any thread posts, the owning thread takes the messages in order.
// Stands in for the thread messages of the original platform (PostThreadMessage / GetMessage).
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "platform/Clock.h"

template <typename Message>
class CMessageQueue {
public:
    void Post(Message message) {
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_messages.push_back(std::move(message));
        }
        m_cv.notify_all();
    }

    // Waits for the next message.
    Message Get() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait(lock, [this] { return !m_messages.empty(); });
        return PopLocked();
    }

    // Waits at most timeout (process clock) for the next message.
    std::optional<Message> GetFor(Milliseconds timeout) {
        Clock& clock = GetClock();
        const Clock::TimePoint deadline = clock.Now() + timeout;
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!clock.WaitUntil(lock, m_cv, deadline, [this] { return !m_messages.empty(); })) {
            return std::nullopt;
        }
        return PopLocked();
    }

    // The next message if one is waiting, without waiting.
    std::optional<Message> TryGet() {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (m_messages.empty()) {
            return std::nullopt;
        }
        return PopLocked();
    }

    size_t Size() const {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_messages.size();
    }

private:
    Message PopLocked() {
        Message message = std::move(m_messages.front());
        m_messages.pop_front();
        return message;
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<Message> m_messages;
};
