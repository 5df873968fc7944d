#include "platform/Clock.h"

#include <atomic>
#include <thread>

Clock::TimePoint SteadyClock::Now() const { return std::chrono::steady_clock::now(); }

void SteadyClock::SleepFor(Milliseconds duration) {
    if (duration.count() > 0) {
        std::this_thread::sleep_for(duration);
    }
}

bool SteadyClock::WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                            TimePoint deadline, const std::function<bool()>& ready) {
    return cv.wait_until(lock, deadline, ready);
}

ManualClock::ManualClock(bool autoAdvance) : m_bAutoAdvance(autoAdvance), m_tNow(TimePoint{} + std::chrono::hours(1)) {}

Clock::TimePoint ManualClock::Now() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_tNow;
}

// Called with m_mutex held: a waiter takes its condition variable out of m_waitingCvs under the
// same mutex before it returns, so none of them can be destroyed while it is notified here.
void ManualClock::NotifyWaitersLocked() {
    m_cvTime.notify_all();
    for (std::condition_variable* cv : m_waitingCvs) {
        cv->notify_all();
    }
}

void ManualClock::MoveTo(TimePoint when) {
    std::lock_guard<std::mutex> guard(m_mutex);
    if (when > m_tNow) {
        m_tNow = when;
    }
    NotifyWaitersLocked();
}

void ManualClock::Advance(Milliseconds duration) {
    std::lock_guard<std::mutex> guard(m_mutex);
    if (duration.count() > 0) {
        m_tNow += duration;
    }
    NotifyWaitersLocked();
}

int ManualClock::Waiters() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_nWaiters;
}

void ManualClock::SleepFor(Milliseconds duration) {
    std::unique_lock<std::mutex> lock(m_mutex);
    const TimePoint deadline = m_tNow + duration;
    if (m_bAutoAdvance) {
        lock.unlock();
        MoveTo(deadline);
        return;
    }
    ++m_nWaiters;
    m_cvTime.wait(lock, [&] { return m_tNow >= deadline; });
    --m_nWaiters;
}

bool ManualClock::WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, TimePoint deadline,
                            const std::function<bool()>& ready) {
    if (ready()) {
        return true;
    }
    if (m_bAutoAdvance) {
        // Nothing has made the wait ready: its whole time-out passes at once.
        MoveTo(deadline);
        return ready();
    }
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_waitingCvs.insert(&cv);
        ++m_nWaiters;
    }
    // Advance() notifies cv without holding the caller's mutex, so a short real slice guards
    // against a notification that falls between the test and the wait.
    while (!ready() && Now() < deadline) {
        cv.wait_for(lock, std::chrono::milliseconds(1));
    }
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_waitingCvs.erase(m_waitingCvs.find(&cv));
        --m_nWaiters;
    }
    return ready();
}

namespace {
SteadyClock g_steadyClock;
std::atomic<Clock*> g_pClock{&g_steadyClock};
}  // namespace

Clock& GetClock() { return *g_pClock.load(); }

void SetClock(Clock* clock) { g_pClock.store(clock != nullptr ? clock : &g_steadyClock); }
