#include "tests/support/PauseRecordingClock.h"

namespace {
constexpr Milliseconds kNotedFrom{1000};

// A wait's deadline is the waiting thread's last look at the clock plus the wait's length: keeping
// that look gives the length exactly, however long the thread took to begin the wait.
thread_local Clock::TimePoint t_lastNow;
}  // namespace

Clock::TimePoint CPauseRecordingClock::Now() const {
    t_lastNow = m_real.Now();
    return t_lastNow;
}

void CPauseRecordingClock::SleepFor(Milliseconds duration) {
    Note(duration);
    m_real.SleepFor(duration);
}

bool CPauseRecordingClock::WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                                     TimePoint deadline, const std::function<bool()>& ready) {
    Note(std::chrono::duration_cast<Milliseconds>(deadline - t_lastNow));
    return m_real.WaitUntil(lock, cv, deadline, ready);
}

void CPauseRecordingClock::Note(Milliseconds length) {
    if (length < kNotedFrom) {
        return;
    }
    const size_t nBefore = m_frontEnd.NotificationCount();
    std::lock_guard<std::mutex> guard(m_mutex);
    m_pauses.push_back(Pause{length, nBefore});
}

std::vector<CPauseRecordingClock::Pause> CPauseRecordingClock::Pauses() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_pauses;
}
