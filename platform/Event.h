// A Win32-style event: manual- or auto-reset, waited on with or without a time-out.
// Timed waits run on the process clock (platform/Clock.h).
#pragma once

#include <condition_variable>
#include <mutex>

#include "platform/Clock.h"

class CEvent {
public:
    enum class Reset { Auto, Manual };

    explicit CEvent(Reset reset = Reset::Auto, bool initiallySignalled = false);
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    void Set();
    void ResetEvent();
    bool IsSet() const;

    // Waits until the event is signalled; an auto-reset event is reset by the wait that takes it.
    void Wait();
    // As Wait, at most timeout long on the process clock. TRUE when the event was taken.
    bool WaitFor(Milliseconds timeout);

private:
    bool TakeLocked();

    const Reset m_reset;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bSignalled;
};
