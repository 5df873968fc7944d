// The real clock, which also notes each long wait on it (a second or more, the length of a
// session's pauses): how long it was to be and how many front-end notifications had come when it
// began, so that an end-to-end test can place a session's pauses among what the session showed.
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

#include "platform/Clock.h"
#include "tests/support/HeadlessFrontEnd.h"

class CPauseRecordingClock final : public Clock {
public:
    struct Pause {
        Milliseconds length;
        size_t nNotificationsBefore;
    };

    explicit CPauseRecordingClock(const CHeadlessFrontEnd& frontEnd) : m_frontEnd(frontEnd) {}

    TimePoint Now() const override;
    void SleepFor(Milliseconds duration) override;
    bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, TimePoint deadline,
                   const std::function<bool()>& ready) override;

    std::vector<Pause> Pauses() const;

private:
    void Note(Milliseconds length);

    const CHeadlessFrontEnd& m_frontEnd;
    SteadyClock m_real;
    mutable std::mutex m_mutex;
    std::vector<Pause> m_pauses;
};
