// CSessionBuffer: the session send and receive buffers, filled and drained under one lock.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "links/SessionBuffer.h"

TEST(SessionBufferTest, AppendTakesWhatFitsAndConsumeDropsFromTheFront) {
    CSessionBuffer buffer(8);
    const uint8_t abFive[5] = {1, 2, 3, 4, 5};
    EXPECT_EQ(buffer.Append(abFive, 5), 5);
    EXPECT_EQ(buffer.Append(abFive, 5), 3) << "only three places were left";
    EXPECT_EQ(buffer.Count(), 8);
    EXPECT_EQ(buffer.Append(abFive, 1), 0);
    EXPECT_EQ(buffer.Append(abFive, -1), 0);

    buffer.Consume(6);
    EXPECT_EQ(buffer.Pending(), (std::vector<uint8_t>{2, 3}));
    buffer.Consume(100);
    EXPECT_EQ(buffer.Count(), 0);
    buffer.Consume(-3);
    EXPECT_EQ(buffer.Count(), 0);
}

TEST(SessionBufferTest, ResetDropsTheContentAndSetsTheCapacity) {
    CSessionBuffer buffer(20480);
    const uint8_t abBytes[3] = {9, 9, 9};
    buffer.Append(abBytes, 3);

    buffer.Reset(1024);
    EXPECT_EQ(buffer.Count(), 0);
    EXPECT_EQ(buffer.Size(), 1024);
    buffer.Append(abBytes, 3);
    buffer.Clear();
    EXPECT_EQ(buffer.Count(), 0);
    EXPECT_EQ(buffer.Size(), 1024);

    buffer.Reset(-5);
    EXPECT_EQ(buffer.Size(), 0);
    EXPECT_EQ(buffer.Append(abBytes, 3), 0);
    buffer.Consume(1);
    EXPECT_EQ(buffer.Count(), 0);
    EXPECT_TRUE(buffer.Pending().empty());
}

TEST(SessionBufferTest, WithLockWorksOnTheBytesInPlace) {
    CSessionBuffer buffer(16);
    const uint8_t abBytes[4] = {0x02, 0x10, 0x20, 0x03};
    buffer.Append(abBytes, 4);
    const int nFirst = buffer.WithLock([](uint8_t* pData, int& nCount, int nCapacity) {
        EXPECT_EQ(nCapacity, 16);
        pData[nCount++] = 0x55;
        return static_cast<int>(pData[0]);
    });
    EXPECT_EQ(nFirst, 0x02);
    EXPECT_EQ(buffer.Pending(), (std::vector<uint8_t>{0x02, 0x10, 0x20, 0x03, 0x55}));
}

// The control thread appends received bytes while the session thread takes them out, in pieces of
// its own. The two threads tell each other of progress through a condition of the test's own: the
// appender waits while the buffer is full, the taker while it is empty, and every eighth turn the
// taker lets the buffer fill up first, so that appends that fit only in part and waits for room
// both happen.
TEST(SessionBufferTest, BytesAppendedByOneThreadAndConsumedByAnotherArriveInOrder) {
    constexpr int kTotal = 200000;
    CSessionBuffer buffer(2048);
    std::mutex mutex;
    std::condition_variable changed;
    int nAppended = 0;           // bytes in the buffer or taken out
    int nConsumed = 0;           // bytes taken out
    bool bAppenderHeld = false;  // the appender waits for room
    int nPartialAppends = 0;
    int nFullWaits = 0;

    std::thread appender([&] {
        int nSent = 0;
        while (nSent < kTotal) {
            uint8_t abChunk[97];
            const int nLength = std::min(kTotal - nSent, 1 + nSent % 97);
            for (int i = 0; i < nLength; ++i) {
                abChunk[i] = static_cast<uint8_t>(nSent + i);
            }
            std::unique_lock<std::mutex> lock(mutex);
            // Taken before the append: room made after it ends the wait below.
            const int nConsumedBefore = nConsumed;
            lock.unlock();
            const int nTaken = buffer.Append(abChunk, nLength);
            nSent += nTaken;
            lock.lock();
            nAppended = nSent;
            if (nTaken < nLength) {
                nPartialAppends += nTaken > 0 ? 1 : 0;
                ++nFullWaits;
                bAppenderHeld = true;
                changed.notify_all();
                changed.wait(lock, [&] { return nConsumed > nConsumedBefore; });
                bAppenderHeld = false;
            }
            changed.notify_all();
        }
    });

    int nReceived = 0;
    bool bInOrder = true;
    // Bytes out of order are noted, and the taker goes on, so that the appender never waits for ever.
    for (int nTurn = 0; nReceived < kTotal; ++nTurn) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            const bool bLetItFill = nTurn % 8 == 7;
            changed.wait(lock, [&] {
                return nAppended > nReceived && (!bLetItFill || bAppenderHeld || nAppended == kTotal);
            });
        }
        const std::vector<uint8_t> abPending = buffer.Pending();
        const int nTake = std::min(static_cast<int>(abPending.size()), 1 + nTurn * 37 % 1500);
        for (int i = 0; i < nTake; ++i) {
            bInOrder = bInOrder && abPending[static_cast<size_t>(i)] == static_cast<uint8_t>(nReceived + i);
        }
        buffer.Consume(nTake);
        nReceived += nTake;
        std::lock_guard<std::mutex> guard(mutex);
        nConsumed = nReceived;
        changed.notify_all();
    }
    appender.join();
    EXPECT_TRUE(bInOrder);
    EXPECT_EQ(nReceived, kTotal);
    EXPECT_EQ(buffer.Count(), 0);
    EXPECT_GT(nPartialAppends, 0);
    EXPECT_GT(nFullWaits, 0);
}
