// CEvent: auto- and manual-reset events with untimed and timed waits on the process clock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/Event.h"
#include "tests/support/PollUntil.h"
#include "tests/support/ScopedGlobals.h"

using namespace std::chrono_literals;

namespace {

struct ResetCase {
    const char* szName;
    CEvent::Reset reset;
    bool bSignalledAfterTake;
};

void PrintTo(const ResetCase& item, std::ostream* os) { *os << item.szName; }

class EventResetTest : public ::testing::TestWithParam<ResetCase> {};

TEST_P(EventResetTest, SetIsTakenOnceByAutoAndKeptByManual) {
    ManualClock clock;
    CScopedClock scope(clock);
    CEvent event(GetParam().reset);

    EXPECT_FALSE(event.WaitFor(0ms));
    event.Set();
    EXPECT_TRUE(event.IsSet());
    EXPECT_TRUE(event.WaitFor(0ms));
    EXPECT_EQ(event.IsSet(), GetParam().bSignalledAfterTake);
    EXPECT_EQ(event.WaitFor(0ms), GetParam().bSignalledAfterTake);

    event.Set();
    event.ResetEvent();
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(event.WaitFor(0ms));
}

TEST_P(EventResetTest, InitiallySignalledEventReleasesTheFirstWait) {
    CEvent event(GetParam().reset, true);
    event.Wait();
    EXPECT_EQ(event.IsSet(), GetParam().bSignalledAfterTake);
}

INSTANTIATE_TEST_SUITE_P(Resets, EventResetTest,
                         ::testing::Values(ResetCase{"Auto", CEvent::Reset::Auto, false},
                                           ResetCase{"Manual", CEvent::Reset::Manual, true}),
                         [](const auto& info) { return std::string(info.param.szName); });

// Threads blocked in Wait() on one event; counts how many have been released.
class CWaiters {
public:
    CWaiters(CEvent& event, int nThreads) {
        for (int i = 0; i < nThreads; ++i) {
            m_threads.emplace_back([this, &event] {
                event.Wait();
                ++m_nReleased;
            });
        }
    }
    ~CWaiters() {
        for (std::thread& thread : m_threads) {
            thread.join();
        }
    }
    int Released() const { return m_nReleased.load(); }

private:
    std::atomic<int> m_nReleased{0};
    std::vector<std::thread> m_threads;
};

}  // namespace

TEST(EventTest, AutoResetSetReleasesExactlyOneWaiter) {
    CEvent event(CEvent::Reset::Auto);
    CWaiters waiters(event, 2);

    event.Set();
    ASSERT_TRUE(PollUntil([&] { return waiters.Released() == 1; }));
    EXPECT_FALSE(PollUntil([&] { return waiters.Released() > 1; }, 50ms)) << "one Set released two waiters";
    EXPECT_FALSE(event.IsSet());

    event.Set();
    EXPECT_TRUE(PollUntil([&] { return waiters.Released() == 2; }));
}

TEST(EventTest, ManualResetSetReleasesEveryWaiter) {
    CEvent event(CEvent::Reset::Manual);
    CWaiters waiters(event, 3);

    event.Set();
    EXPECT_TRUE(PollUntil([&] { return waiters.Released() == 3; }));
    EXPECT_TRUE(event.IsSet());
}

TEST(EventTest, ThirtySecondWaitTimesOutOnTheDrivenClockAtNoCost) {
    ManualClock clock;
    CScopedClock scope(clock);
    CEvent event;
    const auto realStart = std::chrono::steady_clock::now();
    const Clock::TimePoint start = ClockNow();

    EXPECT_FALSE(event.WaitFor(30s));

    EXPECT_EQ(ClockNow() - start, 30s);
    EXPECT_LT(std::chrono::steady_clock::now() - realStart, 1s);
}

TEST(EventTest, TimedWaitIsReleasedByAnotherThreadBeforeItsTimeOut) {
    ManualClock clock(false);
    CScopedClock scope(clock);
    CEvent event;
    const Clock::TimePoint start = ClockNow();
    std::atomic<int> nResult{-1};

    std::thread waiter([&] { nResult = event.WaitFor(30s) ? 1 : 0; });
    ASSERT_TRUE(PollUntil([&] { return clock.Waiters() == 1; }));
    event.Set();
    waiter.join();

    EXPECT_EQ(nResult.load(), 1);
    EXPECT_EQ(ClockNow(), start) << "no driven time passes in a wait that was released";
    EXPECT_FALSE(event.IsSet()) << "the wait took the auto-reset event";
}

TEST(EventTest, TimedWaitEndsWhenAdvanceReachesItsTimeOut) {
    ManualClock clock(false);
    CScopedClock scope(clock);
    CEvent event;
    std::atomic<int> nResult{-1};

    std::thread waiter([&] { nResult = event.WaitFor(30s) ? 1 : 0; });
    ASSERT_TRUE(PollUntil([&] { return clock.Waiters() == 1; }));

    clock.Advance(29999ms);
    EXPECT_FALSE(PollUntil([&] { return nResult.load() != -1; }, 20ms)) << "timed out early";
    clock.Advance(1ms);
    waiter.join();
    EXPECT_EQ(nResult.load(), 0);
}

TEST(EventTest, TimedWaitOnTheRealClockIsReleasedBySet) {
    CEvent event;
    std::thread setter([&] { event.Set(); });
    const auto realStart = std::chrono::steady_clock::now();
    EXPECT_TRUE(event.WaitFor(20s));
    EXPECT_LT(std::chrono::steady_clock::now() - realStart, 10s);
    setter.join();
}
