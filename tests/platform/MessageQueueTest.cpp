// CMessageQueue: a thread's message queue, taken in order, with untimed, timed and non-blocking gets.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform/MessageQueue.h"
#include "tests/support/PollUntil.h"
#include "tests/support/ScopedGlobals.h"

using namespace std::chrono_literals;

TEST(MessageQueueTest, MessagesComeOutInTheOrderPosted) {
    CMessageQueue<std::unique_ptr<int>> queue;
    EXPECT_FALSE(queue.TryGet().has_value());

    for (int i = 0; i < 5; ++i) {
        queue.Post(std::make_unique<int>(i));
    }
    EXPECT_EQ(queue.Size(), 5u);
    EXPECT_EQ(*queue.Get(), 0);
    EXPECT_EQ(**queue.TryGet(), 1);
    EXPECT_EQ(**queue.GetFor(0ms), 2);
    EXPECT_EQ(*queue.Get(), 3);
    EXPECT_EQ(*queue.Get(), 4);
    EXPECT_EQ(queue.Size(), 0u);
    EXPECT_FALSE(queue.TryGet().has_value());
}

TEST(MessageQueueTest, TimedGetOnAnEmptyQueueTimesOutOnTheDrivenClock) {
    ManualClock clock;
    CScopedClock scope(clock);
    CMessageQueue<int> queue;
    const auto realStart = std::chrono::steady_clock::now();
    const Clock::TimePoint start = ClockNow();

    EXPECT_FALSE(queue.GetFor(30s).has_value());

    EXPECT_EQ(ClockNow() - start, 30s);
    EXPECT_LT(std::chrono::steady_clock::now() - realStart, 1s);
}

TEST(MessageQueueTest, TimedGetIsReleasedByAPostFromAnotherThread) {
    ManualClock clock(false);
    CScopedClock scope(clock);
    CMessageQueue<int> queue;
    std::atomic<int> nGot{-1};

    std::thread owner([&] { nGot = queue.GetFor(30s).value_or(0); });
    ASSERT_TRUE(PollUntil([&] { return clock.Waiters() == 1; }));
    queue.Post(42);
    owner.join();

    EXPECT_EQ(nGot.load(), 42);
}

TEST(MessageQueueTest, TimedGetEndsWhenAdvanceReachesItsTimeOut) {
    ManualClock clock(false);
    CScopedClock scope(clock);
    CMessageQueue<int> queue;
    std::atomic<int> nGot{-1};

    std::thread owner([&] { nGot = queue.GetFor(10s).has_value() ? 1 : 0; });
    ASSERT_TRUE(PollUntil([&] { return clock.Waiters() == 1; }));
    clock.Advance(10s);
    owner.join();

    EXPECT_EQ(nGot.load(), 0);
}

TEST(MessageQueueTest, PostsOfSeveralThreadsKeepEachThreadsOrder) {
    constexpr int kThreads = 4;
    constexpr int kEach = 20000;
    struct Message {
        int nThread;
        int nSequence;
    };
    CMessageQueue<Message> queue;

    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([&queue, t] {
            for (int i = 0; i < kEach; ++i) {
                queue.Post(Message{t, i});
            }
        });
    }
    std::vector<int> anNext(kThreads, 0);
    for (int n = 0; n < kThreads * kEach; ++n) {
        const Message message = queue.Get();
        ASSERT_EQ(message.nSequence, anNext[static_cast<size_t>(message.nThread)]) << "thread " << message.nThread;
        ++anNext[static_cast<size_t>(message.nThread)];
    }
    for (std::thread& poster : posters) {
        poster.join();
    }
    EXPECT_FALSE(queue.TryGet().has_value());
}
