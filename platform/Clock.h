// The process clock: monotonic time, sleeps and timed waits.
//
// Every wait, pause and poll interval of the engine goes through the clock, so that unit tests can
// replace the real clock with a ManualClock and drive time instead of sleeping through it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>

using Milliseconds = std::chrono::milliseconds;

class Clock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;

    virtual TimePoint Now() const = 0;
    virtual void SleepFor(Milliseconds duration) = 0;

    // Waits on cv (whose mutex the caller holds in lock) until ready() is true or the clock reaches
    // deadline. Returns ready() as it stands at the end. Whoever makes ready() true must notify cv.
    virtual bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                           TimePoint deadline, const std::function<bool()>& ready) = 0;
};

// Real monotonic time.
class SteadyClock final : public Clock {
public:
    TimePoint Now() const override;
    void SleepFor(Milliseconds duration) override;
    bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, TimePoint deadline,
                   const std::function<bool()>& ready) override;
};

// Time that moves only when a test says so. With auto-advance on, a sleep or a wait that nothing
// ends moves the time to its own end at once, so a single-threaded test of a 30 s time-out costs
// nothing; with it off, sleepers and waiters block until Advance() reaches their deadline.
class ManualClock final : public Clock {
public:
    explicit ManualClock(bool autoAdvance = true);

    TimePoint Now() const override;
    void SleepFor(Milliseconds duration) override;
    bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, TimePoint deadline,
                   const std::function<bool()>& ready) override;

    void Advance(Milliseconds duration);
    // Number of threads now blocked in SleepFor or WaitUntil (lets a test advance once they wait).
    int Waiters() const;

private:
    void MoveTo(TimePoint when);
    void NotifyWaitersLocked();

    const bool m_bAutoAdvance;
    mutable std::mutex m_mutex;
    std::condition_variable m_cvTime;
    TimePoint m_tNow;
    int m_nWaiters = 0;
    // The condition variables of the threads in WaitUntil, one entry per waiting thread.
    std::multiset<std::condition_variable*> m_waitingCvs;
};

// The clock the engine uses: the real one unless a test installed another.
Clock& GetClock();
// Installs clock as the process clock; nullptr restores the real clock. The clock must outlive its use.
void SetClock(Clock* clock);

// Shorthands on the process clock.
inline Clock::TimePoint ClockNow() { return GetClock().Now(); }
inline void ClockSleep(Milliseconds duration) { GetClock().SleepFor(duration); }
