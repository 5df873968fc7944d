// The serial watch thread with a full receive queue: it reads only what the queue can take, so the
// rest waits in the driver and every byte reaches the reader, in order.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <numeric>
#include <vector>

#include "links/JobState.h"
#include "links/Numbering.h"
#include "links/SerialWatchThread.h"
#include "platform/ProfileKeys.h"
#include "platform/SerialPort.h"
#include "tests/support/MemoryProfile.h"
#include "tests/support/PollUntil.h"
#include "tests/support/PtyPair.h"
#include "tests/support/ScopedGlobals.h"
#include "tests/support/TempDir.h"

namespace {

TEST(SerialWatchThreadTest, AFullQueueLeavesTheRestInTheDriver) {
    CTempDir dir;
    CScopedTraceLocation trace(dir.Path().string(), "00000000");
    CScopedMemoryProfile profile;
    WriteProfileInt(kProfConnectionType, CONN_SERIAL);
    CPtyPair pty;
    ASSERT_TRUE(pty.Open());
    pty.CloseSlave();
    GetProfile().WriteProfileString(kSectionCom, "COM1", pty.SlavePath());
    CSerialPort port;
    ASSERT_TRUE(port.Open("1", 6));

    constexpr int kQueueSize = 64;
    constexpr int kSent = 200;
    g_ReceiveQueue.Reset(kQueueSize);
    g_bQueueMode.store(true);
    CSerialWatchThread watch;
    watch.Start(port);

    std::vector<uint8_t> sent(kSent);
    std::iota(sent.begin(), sent.end(), 0);
    ASSERT_EQ(::write(pty.MasterFd(), sent.data(), sent.size()), kSent);

    // The queue fills; what it cannot take stays at the port.
    ASSERT_TRUE(PollUntil([&] { return g_ReceiveQueue.GetFreeSpace() == 0; }, std::chrono::seconds(5)));
    ASSERT_TRUE(PollUntil([&] { return port.PendingInput() == kSent - kQueueSize; }, std::chrono::seconds(5)));

    std::vector<uint8_t> received;
    ASSERT_TRUE(PollUntil(
        [&] {
            uint8_t abPiece[kQueueSize];
            const int nRead = g_ReceiveQueue.Read(abPiece, kQueueSize);
            received.insert(received.end(), abPiece, abPiece + nRead);
            return received.size() >= sent.size();
        },
        std::chrono::seconds(5)));
    EXPECT_EQ(received, sent);

    g_bQueueMode.store(false);
    EXPECT_TRUE(watch.WaitForEnd(std::chrono::milliseconds(2000)));
    EXPECT_EQ(watch.ExitCode(), 0);
    g_ReceiveQueue.Reset(kReceiveQueueSize);
}

}  // namespace
