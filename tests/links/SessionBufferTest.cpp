// CSessionBuffer: the session send and receive buffers, filled and drained under one lock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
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

// The control thread appends received bytes while the session thread takes them out.
TEST(SessionBufferTest, BytesAppendedByOneThreadAndConsumedByAnotherArriveInOrder) {
    constexpr int kTotal = 200000;
    CSessionBuffer buffer(2048);
    const auto realLimit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::atomic<bool> bStop{false};

    std::thread appender([&] {
        int nSent = 0;
        while (nSent < kTotal && !bStop) {
            uint8_t abChunk[97];
            const int nLength = std::min(kTotal - nSent, 1 + nSent % 97);
            for (int i = 0; i < nLength; ++i) {
                abChunk[i] = static_cast<uint8_t>(nSent + i);
            }
            nSent += buffer.Append(abChunk, nLength);
            std::this_thread::yield();
        }
    });
    int nReceived = 0;
    bool bInOrder = true;
    while (nReceived < kTotal && bInOrder && std::chrono::steady_clock::now() < realLimit) {
        const std::vector<uint8_t> abPending = buffer.Pending();
        for (size_t i = 0; i < abPending.size(); ++i) {
            bInOrder = bInOrder && abPending[i] == static_cast<uint8_t>(nReceived + static_cast<int>(i));
        }
        buffer.Consume(static_cast<int>(abPending.size()));
        nReceived += static_cast<int>(abPending.size());
    }
    bStop = true;
    appender.join();
    EXPECT_TRUE(bInOrder);
    EXPECT_EQ(nReceived, kTotal);
}
