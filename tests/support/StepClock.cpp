#include "tests/support/StepClock.h"

#include <thread>

Clock::TimePoint CStepClock::Now() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_tNow;
}

int CStepClock::Waiters() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return static_cast<int>(m_deadlines.size());
}

void CStepClock::Register(TimePoint deadline, std::condition_variable* cv) {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_deadlines.insert(deadline);
    if (cv != nullptr) {
        m_waitingCvs.insert(cv);
    }
}

void CStepClock::Unregister(TimePoint deadline, std::condition_variable* cv) {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_deadlines.erase(m_deadlines.find(deadline));
    if (cv != nullptr) {
        m_waitingCvs.erase(m_waitingCvs.find(cv));
    }
}

void CStepClock::SleepFor(Milliseconds duration) {
    std::unique_lock<std::mutex> lock(m_mutex);
    const TimePoint deadline = m_tNow + duration;
    if (deadline <= m_tNow) {
        return;
    }
    m_deadlines.insert(deadline);
    m_cvTime.wait(lock, [&] { return m_tNow >= deadline; });
    m_deadlines.erase(m_deadlines.find(deadline));
}

bool CStepClock::WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, TimePoint deadline,
                           const std::function<bool()>& ready) {
    if (ready() || Now() >= deadline) {
        return ready();
    }
    Register(deadline, &cv);
    // The time moves under this clock's mutex, not the caller's: a short real slice guards against
    // a notification that falls between the test and the wait.
    while (!ready() && Now() < deadline) {
        cv.wait_for(lock, std::chrono::milliseconds(1));
    }
    Unregister(deadline, &cv);
    return ready();
}

bool CStepClock::RunUntil(const std::function<bool()>& done, int nThreads, std::chrono::milliseconds limit) {
    const auto tGiveUp = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > tGiveUp) {
            return false;
        }
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            // A waiter whose deadline has come but that has not woken yet still counts: wait for it.
            if (static_cast<int>(m_deadlines.size()) >= nThreads && *m_deadlines.begin() > m_tNow) {
                m_tNow = *m_deadlines.begin();
                m_cvTime.notify_all();
                for (std::condition_variable* cv : m_waitingCvs) {
                    cv->notify_all();
                }
                continue;
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}
