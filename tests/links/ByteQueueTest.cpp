// CByteQueue: a fixed-capacity byte ring whose state word tells full from empty. Write and Read move
// their bytes in bulk, yet must give exactly what PutByte and GetByte one byte at a time give.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <random>
#include <thread>
#include <vector>

#include "links/ByteQueue.h"

namespace {

// The queue's rules, byte by byte, as a plain model to hold the real queue against.
class CByteQueueModel {
public:
    explicit CByteQueueModel(int nCapacity) : m_nCapacity(nCapacity) {}

    int PutByte(uint8_t byte) {
        if (m_nCapacity <= 0) {
            return BQ_NOBUFFER;
        }
        if (static_cast<int>(m_bytes.size()) == m_nCapacity) {
            return BQ_FULL;
        }
        m_bytes.push_back(byte);
        return BQ_DONE;
    }
    int GetByte(uint8_t& byte) {
        if (m_nCapacity <= 0) {
            return BQ_NOBUFFER;
        }
        if (m_bytes.empty()) {
            return BQ_EMPTY;
        }
        byte = m_bytes.front();
        m_bytes.pop_front();
        return BQ_DONE;
    }
    int Write(const uint8_t* pBytes, int nCount) {
        int nStored = 0;
        while (nStored < nCount && PutByte(pBytes[nStored]) == BQ_DONE) {
            ++nStored;
        }
        return nStored;
    }
    int Read(uint8_t* pBuffer, int nCount) {
        int nTaken = 0;
        while (nTaken < nCount && GetByte(pBuffer[nTaken]) == BQ_DONE) {
            ++nTaken;
        }
        return nTaken;
    }
    int State() const {
        if (m_nCapacity <= 0) {
            return CByteQueue::STATE_NOBUFFER;
        }
        if (m_bytes.empty()) {
            return CByteQueue::STATE_EMPTY;
        }
        return static_cast<int>(m_bytes.size()) == m_nCapacity ? CByteQueue::STATE_FULL : CByteQueue::STATE_DATA;
    }
    int Count() const { return static_cast<int>(m_bytes.size()); }

private:
    int m_nCapacity;
    std::deque<uint8_t> m_bytes;
};

class ByteQueueAgainstModelTest : public ::testing::TestWithParam<int> {};

// Random runs of every operation, with lengths around the capacity so that the indices wrap often
// and Write and Read meet a full and an empty ring in every position.
TEST_P(ByteQueueAgainstModelTest, BulkAndSingleOperationsBehaveAsByteByByte) {
    const int nCapacity = GetParam();
    CByteQueue queue(nCapacity);
    CByteQueueModel model(nCapacity);
    std::mt19937 random(static_cast<unsigned>(nCapacity) * 7919u + 1u);
    const int nMaxLength = std::max(nCapacity, 1) * 2 + 3;
    std::vector<uint8_t> abIn(static_cast<size_t>(nMaxLength));
    std::vector<uint8_t> abOut(static_cast<size_t>(nMaxLength));
    std::vector<uint8_t> abModelOut(static_cast<size_t>(nMaxLength));
    uint8_t bNext = 0;

    for (int nStep = 0; nStep < 4000; ++nStep) {
        const int nLength = std::uniform_int_distribution<int>(0, nMaxLength)(random);
        switch (random() % 4) {
            case 0: {
                for (int i = 0; i < nLength; ++i) {
                    abIn[static_cast<size_t>(i)] = bNext++;
                }
                ASSERT_EQ(queue.Write(abIn.data(), nLength), model.Write(abIn.data(), nLength)) << "step " << nStep;
                break;
            }
            case 1: {
                const int nTaken = queue.Read(abOut.data(), nLength);
                ASSERT_EQ(nTaken, model.Read(abModelOut.data(), nLength)) << "step " << nStep;
                ASSERT_TRUE(std::equal(abOut.begin(), abOut.begin() + nTaken, abModelOut.begin())) << "step " << nStep;
                break;
            }
            case 2:
                ASSERT_EQ(queue.PutByte(bNext), model.PutByte(bNext)) << "step " << nStep;
                ++bNext;
                break;
            default: {
                uint8_t bGot = 0;
                uint8_t bExpected = 0;
                const int nResult = queue.GetByte(bGot);
                ASSERT_EQ(nResult, model.GetByte(bExpected)) << "step " << nStep;
                if (nResult == BQ_DONE) {
                    ASSERT_EQ(bGot, bExpected) << "step " << nStep;
                }
                break;
            }
        }
        ASSERT_EQ(queue.GetState(), model.State()) << "step " << nStep;
        ASSERT_EQ(queue.GetCount(), model.Count()) << "step " << nStep;
        ASSERT_EQ(queue.IsEmpty(), model.Count() == 0) << "step " << nStep;
        ASSERT_EQ(queue.GetFreeSpace(), std::max(nCapacity, 0) - model.Count()) << "step " << nStep;
    }
}

INSTANTIATE_TEST_SUITE_P(Capacities, ByteQueueAgainstModelTest, ::testing::Values(0, 1, 2, 3, 7, 64, 1000));

}  // namespace

TEST(ByteQueueTest, QueueOfCapacityNTakesExactlyNBytes) {
    CByteQueue queue(5);
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(queue.PutByte(static_cast<uint8_t>(i)), BQ_DONE);
        EXPECT_EQ(queue.GetState(), CByteQueue::STATE_DATA);
    }
    EXPECT_EQ(queue.PutByte(4), BQ_DONE);
    EXPECT_EQ(queue.GetState(), CByteQueue::STATE_FULL);
    EXPECT_EQ(queue.PutByte(5), BQ_FULL);
    EXPECT_FALSE(queue.IsEmpty());
}

TEST(ByteQueueTest, WriteStoresOnlyWhatFitsAndReadTakesOnlyWhatIsThere) {
    CByteQueue queue(10);
    const uint8_t abSix[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(queue.Write(abSix, 6), 6);

    const uint8_t abTen[10] = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    EXPECT_EQ(queue.Write(abTen, 10), 4) << "four free places";
    EXPECT_EQ(queue.GetState(), CByteQueue::STATE_FULL);

    uint8_t abOut[100] = {};
    EXPECT_EQ(queue.Read(abOut, 7), 7);
    EXPECT_EQ(queue.Read(abOut, 100), 3);
    EXPECT_EQ(abOut[0], 11);
    EXPECT_EQ(abOut[2], 13) << "the six refused bytes were not stored";
    EXPECT_TRUE(queue.IsEmpty());
    uint8_t byte = 0;
    EXPECT_EQ(queue.GetByte(byte), BQ_EMPTY);
}

TEST(ByteQueueTest, BytesKeepTheirOrderAcrossTheWrapAround) {
    CByteQueue queue(8);
    uint8_t abOut[8] = {};
    const uint8_t abFirst[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
    ASSERT_EQ(queue.Write(abFirst, 6), 6);
    ASSERT_EQ(queue.Read(abOut, 5), 5);
    const uint8_t abSecond[7] = {'g', 'h', 'i', 'j', 'k', 'l', 'm'};
    ASSERT_EQ(queue.Write(abSecond, 7), 7);  // runs past the end of the storage
    EXPECT_EQ(queue.GetState(), CByteQueue::STATE_FULL);
    ASSERT_EQ(queue.Read(abOut, 8), 8);
    EXPECT_EQ(std::string(abOut, abOut + 8), "fghijklm");
}

TEST(ByteQueueTest, NoBufferStateRefusesEverythingWithoutDividingByZero) {
    for (int nCapacity : {0, -1, -20480}) {
        CByteQueue queue(nCapacity);
        uint8_t abBytes[4] = {1, 2, 3, 4};
        uint8_t byte = 0;
        EXPECT_EQ(queue.GetState(), CByteQueue::STATE_NOBUFFER) << nCapacity;
        EXPECT_EQ(queue.PutByte(1), BQ_NOBUFFER) << nCapacity;
        EXPECT_EQ(queue.GetByte(byte), BQ_NOBUFFER) << nCapacity;
        EXPECT_EQ(queue.Write(abBytes, 4), 0) << nCapacity;
        EXPECT_EQ(queue.Read(abBytes, 4), 0) << nCapacity;
        EXPECT_TRUE(queue.IsEmpty()) << nCapacity;
        EXPECT_EQ(queue.GetFreeSpace(), 0) << nCapacity;
        EXPECT_EQ(queue.GetCount(), 0) << nCapacity;
    }
}

TEST(ByteQueueTest, ClearResetAndAllocateStartAfreshFromEveryState) {
    CByteQueue defaulted;
    EXPECT_EQ(defaulted.GetCapacity(), 20480);

    CByteQueue empty(0);
    empty.Clear();
    EXPECT_EQ(empty.GetCapacity(), 20480) << "Clear gives a queue of capacity 0 the default capacity";
    EXPECT_EQ(empty.GetState(), CByteQueue::STATE_EMPTY);

    CByteQueue queue(32768);
    const uint8_t abBytes[3] = {7, 8, 9};
    queue.Write(abBytes, 3);
    queue.Reset(16384);
    EXPECT_EQ(queue.GetCapacity(), 16384);
    EXPECT_TRUE(queue.IsEmpty());
    queue.Write(abBytes, 3);
    queue.Clear();
    EXPECT_EQ(queue.GetCapacity(), 16384);
    EXPECT_TRUE(queue.IsEmpty());

    queue.Reset(0);
    EXPECT_EQ(queue.GetState(), CByteQueue::STATE_NOBUFFER);
    queue.Allocate(3);
    EXPECT_EQ(queue.GetState(), CByteQueue::STATE_EMPTY);
    EXPECT_EQ(queue.Write(abBytes, 3), 3);
    EXPECT_EQ(queue.GetState(), CByteQueue::STATE_FULL);
    queue.Allocate(3);
    EXPECT_TRUE(queue.IsEmpty());
}

// One thread writes a million bytes of a counting pattern, another reads them; every byte must come
// out once and in order, through a ring small enough to wrap thousands of times.
TEST(ByteQueueTest, TwoThreadsMoveAMillionBytesInOrder) {
    constexpr int kTotal = 1000000;
    CByteQueue queue(4093);
    const auto realLimit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::atomic<bool> bGaveUp{false};
    auto Pattern = [](int n) { return static_cast<uint8_t>((n * 31) ^ (n >> 11)); };

    std::thread writer([&] {
        std::vector<uint8_t> abChunk(3000);
        int nWritten = 0;
        int nRound = 0;
        while (nWritten < kTotal && !bGaveUp) {
            if (++nRound % 5 == 0) {
                if (queue.PutByte(Pattern(nWritten)) == BQ_DONE) {
                    ++nWritten;
                }
                continue;
            }
            const int nLength = std::min(kTotal - nWritten, 1 + (nRound * 577) % 3000);
            for (int i = 0; i < nLength; ++i) {
                abChunk[static_cast<size_t>(i)] = Pattern(nWritten + i);
            }
            const int nStored = queue.Write(abChunk.data(), nLength);
            nWritten += nStored;
            if (nStored == 0) {
                std::this_thread::yield();
            }
        }
    });

    std::vector<uint8_t> abChunk(2500);
    int nRead = 0;
    int nRound = 0;
    while (nRead < kTotal) {
        if (std::chrono::steady_clock::now() > realLimit) {
            bGaveUp = true;
            break;
        }
        int nTaken = 0;
        if (++nRound % 7 == 0) {
            nTaken = queue.GetByte(abChunk[0]) == BQ_DONE ? 1 : 0;
        } else {
            nTaken = queue.Read(abChunk.data(), 1 + (nRound * 389) % 2500);
        }
        for (int i = 0; i < nTaken; ++i) {
            if (abChunk[static_cast<size_t>(i)] != Pattern(nRead + i)) {
                bGaveUp = true;
                writer.join();
                FAIL() << "byte " << nRead + i << " out of order";
            }
        }
        nRead += nTaken;
        if (nTaken == 0) {
            std::this_thread::yield();
        }
    }
    writer.join();
    EXPECT_EQ(nRead, kTotal);
    EXPECT_TRUE(queue.IsEmpty());
}
