// A driven clock for tests that pin how long waits on several threads take: the time stands still
// while the threads work, and once the given number of them wait on the clock it jumps straight to
// the earliest of their deadlines. Every wait thus ends exactly on its deadline, so the time read
// off the clock counts poll intervals with no slack for how the machine schedules the threads.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>

#include "platform/Clock.h"

class CStepClock final : public Clock {
public:
    TimePoint Now() const override;
    void SleepFor(Milliseconds duration) override;
    bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, TimePoint deadline,
                   const std::function<bool()>& ready) override;

    // Threads now waiting on the clock.
    int Waiters() const;
    // Moves the time on, deadline by deadline, whenever nThreads wait on the clock, until done()
    // holds. False when done() did not come within limit of real time.
    bool RunUntil(const std::function<bool()>& done, int nThreads,
                  std::chrono::milliseconds limit = std::chrono::seconds(20));

private:
    void Register(TimePoint deadline, std::condition_variable* cv);
    void Unregister(TimePoint deadline, std::condition_variable* cv);

    mutable std::mutex m_mutex;
    std::condition_variable m_cvTime;
    TimePoint m_tNow = TimePoint{} + std::chrono::hours(1);
    std::multiset<TimePoint> m_deadlines;
    std::multiset<std::condition_variable*> m_waitingCvs;
};
