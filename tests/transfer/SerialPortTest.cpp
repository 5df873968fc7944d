// CSerialPort and the serial watch thread on pty pairs (real time: a pty is a real device).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <utility>
#include <thread>

#include "links/JobState.h"
#include "links/Numbering.h"
#include "links/SerialWatchThread.h"
#include "links/StatusLog.h"
#include "platform/ProfileKeys.h"
#include "platform/SerialPort.h"
#include "platform/ToolTraits.h"
#include "tests/support/HeadlessFrontEnd.h"
#include "tests/support/PollUntil.h"
#include "tests/support/PtyPair.h"
#include "tests/support/ScopedGlobals.h"
#include "tests/support/TextFiles.h"
#include "tests/support/MemoryProfile.h"
#include "tests/transfer/SerialPeerFixture.h"

namespace {

class SerialPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = MakeScratchDir("serial-port");
        SetTraceLocation(m_dir.string(), "test");
        ASSERT_TRUE(m_pty.Open());
        WriteProfileInt(kProfConnectionType, CONN_SERIAL);
        m_profile.Profile().WriteProfileString(kSectionCom, "COM1", m_pty.SlavePath());
        // The test opens the slave by its path, as the tool does.
        m_pty.CloseSlave();
        g_bQueueMode.store(false);
        g_ReceiveQueue.Reset(kReceiveQueueSize);
    }
    void TearDown() override {
        g_bQueueMode.store(false);
        std::error_code error;
        std::filesystem::remove_all(m_dir, error);
    }

    // Reads from the pty's master what has arrived within timeoutMs.
    Bytes ReadMaster(size_t nWanted, int timeoutMs = 2000) {
        Bytes bytes;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        uint8_t abBuffer[4096];
        while (bytes.size() < nWanted && std::chrono::steady_clock::now() < deadline) {
            const ssize_t nRead = read(m_pty.MasterFd(), abBuffer, sizeof abBuffer);
            if (nRead > 0) {
                bytes.insert(bytes.end(), abBuffer, abBuffer + nRead);
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        return bytes;
    }

    void WriteMaster(const Bytes& bytes) {
        size_t nDone = 0;
        while (nDone < bytes.size()) {
            const ssize_t nWritten = write(m_pty.MasterFd(), bytes.data() + nDone, bytes.size() - nDone);
            if (nWritten > 0) {
                nDone += static_cast<size_t>(nWritten);
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    }

    std::filesystem::path m_dir;
    CScopedMemoryProfile m_profile;
    CHeadlessFrontEnd m_frontEnd;
    CPtyPair m_pty;
};

TEST_F(SerialPortTest, PortTextMapsToADevice) {
    EXPECT_EQ(CSerialPort::DevicePathOf("1"), m_pty.SlavePath());
    EXPECT_EQ(CSerialPort::DevicePathOf("3"), "/dev/ttyS2");
    m_profile.Profile().WriteProfileString(kSectionCom, "COM3", "/dev/ttyUSB0");
    EXPECT_EQ(CSerialPort::DevicePathOf("3"), "/dev/ttyUSB0");
    for (const char* szBad : {"0", "", "x", "1x", "-1", "../1"}) {
        EXPECT_EQ(CSerialPort::DevicePathOf(szBad), "") << szBad;
    }
}

TEST_F(SerialPortTest, OpenWriteReadClose) {
    CSerialPort port;
    EXPECT_TRUE(port.Close());  // never opened: nothing to do
    ASSERT_TRUE(port.Open("1", 6));
    EXPECT_EQ(m_frontEnd.MonitorLines(), std::vector<std::string>{".(COM1, 6)"});

    // A read takes only what has arrived: nothing now, without waiting for input. Should it wait,
    // a byte sent after a while ends it, and the read returns that byte instead of nothing.
    uint8_t abBuffer[64];
    std::promise<void> readReturned;
    std::thread unblocker([&, returned = readReturned.get_future()] {
        if (returned.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) {
            WriteMaster({'!'});
        }
    });
    EXPECT_EQ(port.Read(abBuffer, sizeof abBuffer), 0);
    readReturned.set_value();
    unblocker.join();

    // Raw 8-bit both ways: no CR/LF mapping, no flow control characters taken out.
    const Bytes out = {0x00, 0x11, 0x13, '\r', '\n', 0xFF, 0x7F, 0x03};
    EXPECT_TRUE(port.Write(out.data(), static_cast<int>(out.size())));
    EXPECT_EQ(ReadMaster(out.size()), out);
    WriteMaster(out);
    EXPECT_TRUE(port.WaitForInput(std::chrono::milliseconds(2000)));
    EXPECT_TRUE(PollUntil([&] { return port.PendingInput() == static_cast<int>(out.size()); }));
    EXPECT_EQ(port.Read(abBuffer, sizeof abBuffer), static_cast<int>(out.size()));
    EXPECT_TRUE(std::equal(out.begin(), out.end(), abBuffer));

    const int fd = port.Descriptor();
    EXPECT_TRUE(port.Close());
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);
}

TEST_F(SerialPortTest, FailedOpensLeaveNothingOpen) {
    m_profile.Profile().WriteProfileString(kSectionCom, "COM2", (m_dir / "no-such-device").string());
    CSerialPort missing;
    EXPECT_FALSE(missing.Open("2", 6));
    EXPECT_EQ(m_frontEnd.MonitorLines().back(), "Invalid handle (Error Code = 2)");
    EXPECT_EQ(missing.Descriptor(), -1);

    // A port that opens but refuses its line settings is closed again.
    CSerialPort refused;
    EXPECT_FALSE(refused.Open("1", 99));
    EXPECT_FALSE(refused.IsOpen());
    EXPECT_EQ(refused.Descriptor(), -1);
    CSerialPort again;
    EXPECT_TRUE(again.Open("1", 6));
}

// The handle line and the set-up failure lines of an open, as status or trace lines; a handle
// other than the failed open's -1 is shown as "open".
std::vector<std::string> SetUpLines(const std::vector<std::string>& lines) {
    std::vector<std::string> setUp;
    for (const std::string& strLine : lines) {
        if (strLine.starts_with("COM handle [")) {
            setUp.push_back(strLine == "COM handle [ffffffff]" ? strLine : "COM handle [open]");
        } else if (strLine == "SetTimeouts ERROR" || strLine == "SetState Error!") {
            setUp.push_back(strLine);
        }
    }
    return setUp;
}

TEST_F(SerialPortTest, SetUpLinesAreStatusLinesOnlyInTheUpgradeTool) {
    m_profile.Profile().WriteProfileString(kSectionCom, "COM2", (m_dir / "no-such-device").string());
    struct Case {
        const char* szName;
        const char* szPort;
        int nBaudIndex;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"opens", "1", 6, {"COM handle [open]"}},
        {"no device", "2", 6, {"COM handle [ffffffff]"}},
        {"line settings refused", "1", 99, {"COM handle [open]", "SetState Error!"}},
    };
    const std::pair<const char*, const ToolTraits*> tools[] = {{"database", &kDbToolTraits},
                                                               {"upgrade", &kUpgradeToolTraits}};
    for (const auto& [szTool, pTraits] : tools) {
        CScopedToolTraits tool(*pTraits);
        const bool bStatusLines = pTraits == &kUpgradeToolTraits;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(szTool) + ", " + c.szName);
            m_frontEnd.Clear();
            const size_t nTraceBefore = ReadText(TraceFilePath()).size();
            CSerialPort port;
            port.Open(c.szPort, c.nBaudIndex);
            port.Close();
            EXPECT_EQ(SetUpLines(TraceLineTexts(ReadText(TraceFilePath()).substr(nTraceBefore))), c.lines);
            EXPECT_EQ(SetUpLines(m_frontEnd.MonitorLines()), bStatusLines ? c.lines : std::vector<std::string>{});
        }
    }
}

TEST_F(SerialPortTest, PortIsExclusiveAndClosedByItsDestructor) {
    int fd = -1;
    {
        CSerialPort first;
        ASSERT_TRUE(first.Open("1", 6));
        fd = first.Descriptor();
        if (geteuid() != 0) {  // the superuser passes the exclusive lock
            CSerialPort second;
            EXPECT_FALSE(second.Open("1", 6));
            EXPECT_EQ(m_frontEnd.MonitorLines().back(), "Invalid handle (Error Code = 16)");
        }
    }
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);
    CSerialPort after;
    EXPECT_TRUE(after.Open("1", 6));
}

TEST_F(SerialPortTest, WriteThatCannotGoOutFailsAfterTheWriteTimeOut) {
    CSerialPort port;
    ASSERT_TRUE(port.Open("1", 6));
    // Nobody reads the line: the driver's buffers fill and the write cannot finish.
    const Bytes big(4 << 20, 'x');
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(port.Write(big.data(), static_cast<int>(big.size())));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(950));
    EXPECT_LT(elapsed, std::chrono::milliseconds(3000));
}

TEST_F(SerialPortTest, ModemLinkWorksOnACopyOfTheCallsDescriptor) {
    CPtyPair call;
    ASSERT_TRUE(call.Open());
    WriteProfileInt(kProfConnectionType, CONN_MODEM);
    g_hModemComm.store(call.SlaveFd());
    CSerialPort port;
    ASSERT_TRUE(port.Open("1", 99));  // the call keeps its rate: the baud index is not used
    EXPECT_NE(port.Descriptor(), call.SlaveFd());
    EXPECT_TRUE(m_frontEnd.MonitorLines().empty());  // no device is opened
    const uint8_t abHello[2] = {'h', 'i'};
    EXPECT_TRUE(port.Write(abHello, 2));
    port.Close();
    EXPECT_NE(fcntl(call.SlaveFd(), F_GETFD), -1);  // the call's own descriptor stays its own
    g_hModemComm.store(-1);
}

TEST_F(SerialPortTest, WatchThreadMovesEveryByteInOrderAndNeverOverfillsTheQueue) {
    CSerialPort port;
    ASSERT_TRUE(port.Open("1", 6));
    g_bQueueMode.store(true);
    CSerialWatchThread watch;
    watch.Start(port);
    EXPECT_FALSE(watch.HasEnded());

    // More than the queue holds, with nobody reading the queue for a while.
    const Bytes sent = RandomBytes(kReceiveQueueSize + 7000, 5);
    std::thread writer([&] { WriteMaster(sent); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The queue is full and the rest waits in the driver: the watch thread has stopped reading.
    EXPECT_TRUE(PollUntil([&] { return g_ReceiveQueue.GetFreeSpace() == 0 && port.PendingInput() > 0; },
                          std::chrono::seconds(5)));
    EXPECT_EQ(g_ReceiveQueue.GetCount(), kReceiveQueueSize);

    // Drain: the rest waited in the driver and follows in order.
    Bytes received;
    uint8_t abBuffer[4096];
    while (received.size() < sent.size() && std::chrono::steady_clock::now() < deadline) {
        const int nRead = g_ReceiveQueue.Read(abBuffer, sizeof abBuffer);
        if (nRead > 0) {
            received.insert(received.end(), abBuffer, abBuffer + nRead);
            g_evReceiveQueueRoom.Set();
        } else {
            g_evWatchInput.WaitFor(std::chrono::milliseconds(5));
        }
    }
    writer.join();
    EXPECT_TRUE(received == sent);

    g_bQueueMode.store(false);
    EXPECT_TRUE(watch.WaitForEnd(std::chrono::milliseconds(500)));
    EXPECT_EQ(watch.ExitCode(), 0);
    EXPECT_NE(watch.ThreadId(), 0u);
}

TEST_F(SerialPortTest, WatchThreadEndsByItselfWithoutAPortOrAModemCall) {
    g_bQueueMode.store(true);
    {
        CSerialPort closed;
        CSerialWatchThread watch;
        watch.Start(closed);
        EXPECT_TRUE(watch.WaitForEnd(std::chrono::milliseconds(500)));
        EXPECT_EQ(watch.ExitCode(), 1);
    }
    {
        CSerialPort port;
        ASSERT_TRUE(port.Open("1", 6));
        WriteProfileInt(kProfConnectionType, CONN_MODEM);
        g_bCallConnected.store(false);
        CSerialWatchThread watch;
        watch.Start(port);
        EXPECT_TRUE(watch.WaitForEnd(std::chrono::milliseconds(500)));
        EXPECT_EQ(watch.ExitCode(), 0);
    }
}

}  // namespace
