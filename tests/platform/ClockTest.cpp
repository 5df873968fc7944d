// The driven clock: time moves only when a test moves it, or (auto-advance) by exactly the length
// of a sleep or wait that nothing ends.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/Event.h"
#include "tests/support/PollUntil.h"
#include "tests/support/ScopedGlobals.h"

using namespace std::chrono_literals;

TEST(ClockTest, AutoAdvanceSleepMovesTimeByItsLengthWithoutRealWaiting) {
    ManualClock clock;
    CScopedClock scope(clock);
    const auto realStart = std::chrono::steady_clock::now();
    const Clock::TimePoint start = ClockNow();

    ClockSleep(30s);
    ClockSleep(5ms);

    EXPECT_EQ(ClockNow() - start, 30005ms);
    EXPECT_LT(std::chrono::steady_clock::now() - realStart, 1s);
}

TEST(ClockTest, ProcessClockIsTheInstalledOneAndRealAgainAfterwards) {
    Clock* pBefore = &GetClock();
    {
        ManualClock clock;
        CScopedClock scope(clock);
        EXPECT_EQ(&GetClock(), &clock);
    }
    EXPECT_EQ(&GetClock(), pBefore);
    SetClock(nullptr);
    EXPECT_NE(dynamic_cast<SteadyClock*>(&GetClock()), nullptr);
}

TEST(ClockTest, WithoutAutoAdvanceASleeperWaitsForAdvanceToReachItsEnd) {
    ManualClock clock(false);
    CScopedClock scope(clock);
    std::atomic<bool> bWoke{false};

    std::thread sleeper([&] {
        ClockSleep(100ms);
        bWoke = true;
    });
    ASSERT_TRUE(PollUntil([&] { return clock.Waiters() == 1; }));

    clock.Advance(99ms);
    EXPECT_FALSE(PollUntil([&] { return bWoke.load(); }, 20ms)) << "released before its end";
    EXPECT_EQ(clock.Waiters(), 1);

    clock.Advance(1ms);
    EXPECT_TRUE(PollUntil([&] { return bWoke.load(); }));
    sleeper.join();
    EXPECT_EQ(clock.Waiters(), 0);
}

TEST(ClockTest, WaitersOnOneEventAreAllReleasedByOneAdvance) {
    ManualClock clock(false);
    CScopedClock scope(clock);
    CEvent event(CEvent::Reset::Manual);
    std::atomic<int> nTimedOut{0};

    std::thread first([&] { nTimedOut += event.WaitFor(1s) ? 0 : 1; });
    std::thread second([&] { nTimedOut += event.WaitFor(1s) ? 0 : 1; });
    ASSERT_TRUE(PollUntil([&] { return clock.Waiters() == 2; }));

    clock.Advance(1s);
    first.join();
    second.join();
    EXPECT_EQ(nTimedOut.load(), 2);
    EXPECT_EQ(clock.Waiters(), 0);
}

// Timed pauses are waits on a fresh event that is gone as soon as the wait ends. Many of them come
// and go on several threads while the test advances the clock: each ends by its time-out, and the
// sanitizers see no notification of an event that has gone (the events live on the heap here).
TEST(ClockTest, AdvancingWhileShortLivedWaitersComeAndGoIsSafe) {
    ManualClock clock(false);
    CScopedClock scope(clock);
    constexpr int kThreads = 4;
    constexpr int kPauses = 1000;
    std::atomic<int> nDone{0};

    std::vector<std::thread> pausers;
    for (int t = 0; t < kThreads; ++t) {
        pausers.emplace_back([&] {
            for (int i = 0; i < kPauses; ++i) {
                auto pPause = std::make_unique<CEvent>();
                EXPECT_FALSE(pPause->WaitFor(1ms));
                ++nDone;
            }
        });
    }
    const auto realLimit = std::chrono::steady_clock::now() + 60s;
    while (nDone.load() < kThreads * kPauses && std::chrono::steady_clock::now() < realLimit) {
        clock.Advance(1ms);
    }
    for (std::thread& pauser : pausers) {
        pauser.join();
    }
    EXPECT_EQ(nDone.load(), kThreads * kPauses);
}
