#include "platform/Event.h"

CEvent::CEvent(Reset reset, bool initiallySignalled) : m_reset(reset), m_bSignalled(initiallySignalled) {}

void CEvent::Set() {
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_bSignalled = true;
    }
    m_cv.notify_all();
}

void CEvent::ResetEvent() {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_bSignalled = false;
}

bool CEvent::IsSet() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_bSignalled;
}

bool CEvent::TakeLocked() {
    if (!m_bSignalled) {
        return false;
    }
    if (m_reset == Reset::Auto) {
        m_bSignalled = false;
    }
    return true;
}

void CEvent::Wait() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cv.wait(lock, [this] { return m_bSignalled; });
    TakeLocked();
}

bool CEvent::WaitFor(Milliseconds timeout) {
    Clock& clock = GetClock();
    const Clock::TimePoint deadline = clock.Now() + timeout;
    std::unique_lock<std::mutex> lock(m_mutex);
    clock.WaitUntil(lock, m_cv, deadline, [this] { return m_bSignalled; });
    return TakeLocked();
}
