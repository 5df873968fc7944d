// A driven clock that runs on by itself, ten times as fast as real time, installed as the process
// clock for the scope's lifetime: a test of a 6 s wait takes 0.6 s, and the engine's waits, pauses
// and polls keep their order against each other. Real-time peers (sockets, processes) still run at
// their own pace, so tests use it where the engine waits for something that never comes.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/Clock.h"
#include "tests/support/ScopedGlobals.h"

class CFastClock {
public:
    CFastClock() : m_scope(m_clock) {
        m_driver = std::thread([this] {
            while (!m_bStop.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                m_clock.Advance(std::chrono::milliseconds(10));
            }
        });
    }
    ~CFastClock() {
        m_bStop.store(true);
        m_driver.join();
    }
    CFastClock(const CFastClock&) = delete;
    CFastClock& operator=(const CFastClock&) = delete;

    Clock::TimePoint Now() const { return m_clock.Now(); }

private:
    ManualClock m_clock{false};
    CScopedClock m_scope;
    std::atomic<bool> m_bStop{false};
    std::thread m_driver;
};
