// The USB driver library against a device of the test's own (a SOCK_SEQPACKET listener), and the
// USB link's frame readers: what goes out as one transfer, what a read hands out, removal, which
// servers and folders the library refuses (and the trace lines that say why), the bounds of what
// it holds unread, which transfers count as a frame, the dumps of what goes out, and each tool's
// prompt wait.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "links/JobState.h"
#include "links/UsbTransport.h"
#include "platform/Profile.h"
#include "tests/support/FastClock.h"
#include "tests/support/HeadlessFrontEnd.h"
#include "tests/support/MemoryProfile.h"
#include "tests/support/PollUntil.h"
#include "tests/support/ScopedGlobals.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextFiles.h"
#include "tests/support/UsbTestDevice.h"
#include "transfer/UsbTransferLink.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr unsigned kNobody = 65534;
constexpr const char* kHeldBackLine = "USB device held back: 64 received transfers wait for reads";

class UsbDriverTest : public ::testing::Test {
protected:
    UsbDriverTest() { g_bUsbDetached.store(false); }
    ~UsbDriverTest() override { g_bUsbDetached.store(false); }

    std::vector<std::string> TraceLines() const { return TraceLineTexts(ReadText(TraceFilePath())); }
    bool TraceHas(const std::string& strPart) const {
        const std::vector<std::string> lines = TraceLines();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& strLine) { return strLine.find(strPart) != std::string::npos; });
    }

    CScopedMemoryProfile m_profile;
    CTempDir m_dir;
    CScopedTraceLocation m_traceLocation{m_dir.Path().string(), "00000000"};
    CTestUsbDevice m_device{(m_dir.Path() / "device").string()};
    CHeadlessFrontEnd m_frontEnd;
};

TEST_F(UsbDriverTest, WritesAreOneTransferEachAndReadsHandOutOneTransferAtATime) {
    CUsbDevice device;
    ASSERT_EQ(device.Open(), 0);
    m_device.Accept();

    const Bytes frame = {0x02, 0x10, 0x14, 0x03};
    EXPECT_EQ(device.Write(frame.data(), 4), 1);
    EXPECT_EQ(m_device.Receive(), UsbData(frame));
    EXPECT_EQ(usbdrv::dwSendSetupPacket(device.Handle(), 0x43, 0x13, 1006, 0, 0x02, 0), 0u);
    EXPECT_EQ(m_device.Receive(), (Bytes{0x02, 0x43, 0x13, 0x03, 0xEE, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00}));

    uint8_t abRead[64];
    EXPECT_EQ(device.Read(abRead, 64), 0) << "nothing has arrived";
    m_device.Send(UsbData({0x02, 0x10, 0x10, 0x03}));
    m_device.Send(UsbData({0x02, 0x10, 0x19, 0x03}));
    ASSERT_TRUE(PollUntil([&] { return device.Read(abRead, 64) == 4; }, std::chrono::milliseconds(2000)));
    EXPECT_EQ(abRead[2], 0x10);
    // Reads never wait: the second transfer is handed out by a later read once it has arrived.
    ASSERT_TRUE(PollUntil([&] { return device.Read(abRead, 64) == 4; }, std::chrono::milliseconds(2000)));
    EXPECT_EQ(abRead[2], 0x19);

    // A transfer longer than the read asked for is a failed read, not a cut frame.
    m_device.Send(UsbData(Bytes(65, 0x41)));
    int nRead = 0;
    ASSERT_TRUE(PollUntil([&] { return (nRead = device.Read(abRead, 64)) != 0; }, std::chrono::milliseconds(2000)));
    EXPECT_EQ(nRead, -1);
}

TEST_F(UsbDriverTest, TheRemovalNoticeReachesTheRegisteredFrontEndOnceAndEveryCallFailsAfterIt) {
    CUsbDevice device;
    ASSERT_EQ(device.Open(), 0);
    m_device.Accept();
    ASSERT_EQ(usbdrv::RegisterNotificationWindowHandle(device.Handle(), m_frontEnd), 0);

    m_device.Send({0x03});
    m_device.CloseConnection();
    // The notice comes first, then the calls fail.
    uint8_t abRead[8];
    ASSERT_TRUE(PollUntil([&] { return device.Read(abRead, 8) == -1; }, std::chrono::milliseconds(2000)));
    EXPECT_TRUE(g_bUsbDetached.load());
    EXPECT_EQ(device.Write(abRead, 8), 0);
    int nNotices = 0;
    for (const FrontEndNotification& notification : m_frontEnd.Notifications()) {
        nNotices += notification.kind == NotificationKind::UsbDetached ? 1 : 0;
    }
    EXPECT_EQ(nNotices, 1);

    // The next open is a fresh handle on a fresh connection.
    const UsbHandle hOld = device.Handle();
    ASSERT_EQ(device.Open(), 0);
    EXPECT_NE(device.Handle(), hOld);
}

TEST_F(UsbDriverTest, AClosedConnectionCountsAsRemoval) {
    CUsbDevice device;
    ASSERT_EQ(device.Open(), 0);
    m_device.Accept();
    usbdrv::RegisterNotificationWindowHandle(device.Handle(), m_frontEnd);
    m_device.CloseConnection();
    EXPECT_TRUE(PollUntil([] { return g_bUsbDetached.load(); }, std::chrono::milliseconds(2000)));
}

TEST_F(UsbDriverTest, NoDeviceGivesNoHandleAndTheTraceSaysWhy) {
    const std::string strPath = (m_dir.Path() / "nobody").string();
    GetProfile().WriteProfileString("USBConfiguration", "Endpoint", strPath);
    CUsbDevice device;
    EXPECT_EQ(device.Open(), -1);
    uint8_t abByte[1] = {0};
    EXPECT_EQ(device.Read(abByte, 1), -1);
    EXPECT_EQ(device.Write(abByte, 1), -1);
    EXPECT_TRUE(ContainsLine(TraceLines(), "USB device " + strPath + ": No such file or directory"));
}

// The access word and the password go to whoever serves the endpoint: a server of another user
// is refused. (Root's own servers are taken, as every other test here shows.)
TEST_F(UsbDriverTest, ADeviceServedByAnotherUserIsRefused) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "serving the device as another user needs root";
    }
    ::chmod(m_dir.Path().c_str(), 0711);  // the other user must reach its folder
    const std::filesystem::path open = m_dir.Path() / "open";
    std::filesystem::create_directory(open);
    ::chmod(open.c_str(), 0777);
    const std::string strPath = (open / "device").string();
    GetProfile().WriteProfileString("USBConfiguration", "Endpoint", strPath);

    int ready[2];
    int hold[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(hold), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only system calls here: the child of a threaded process.
        ::close(hold[1]);
        ::close(ready[0]);
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0 || ListenUsbEndpoint(strPath) < 0) {
            ::_exit(1);
        }
        const char c = 'r';
        (void)!::write(ready[1], &c, 1);
        char d;
        (void)!::read(hold[0], &d, 1);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(hold[0]);
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1) << "the other user's device did not start";

    CUsbDevice device;
    EXPECT_EQ(device.Open(), -1);
    EXPECT_TRUE(ContainsLine(TraceLines(),
                             "USB device " + strPath + " is refused: its server runs as uid " + std::to_string(kNobody)));

    ::close(hold[1]);
    ::close(ready[0]);
    int nStatus = 0;
    ::waitpid(child, &nStatus, 0);
    EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0);
}

// Without a runtime folder the default endpoint lies in the user's own folder tkx-<uid> in the
// temporary folder, taken only as a directory of the user's own that nobody else may enter.
TEST_F(UsbDriverTest, TheDefaultEndpointWithoutARuntimeFolderIsInAPrivateFolderOfTheUsersOwn) {
    CScopedMemoryProfile profileWithoutEndpoint;
    CScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
    CScopedEnv temp("TMPDIR", m_dir.Path().string());
    const std::string strUid = std::to_string(::getuid());
    const std::filesystem::path folder = m_dir.Path() / ("tkx-" + strUid);
    const std::filesystem::path real = m_dir.Path() / "real";

    struct Case {
        const char* szName;
        std::function<void()> prepare;  // makes the folder (and its device) as the row needs
        bool bNeedsRoot;
        int nOpen;
        std::string strWhy;  // the trace line that tells the refusal
    };
    const auto makeFolder = [&](mode_t mode) {
        std::filesystem::create_directory(folder);
        ::chmod(folder.c_str(), mode);
    };
    const std::string strFolder = folder.string();
    const Case cases[] = {
        {"a private folder of the user's own", [&] { makeFolder(0700); }, false, 0, ""},
        {"a folder others may enter", [&] { makeFolder(0755); }, false, -1,
         "USB device folder " + strFolder + " is refused: its mode 755 lets others in"},
        {"a folder the group may enter", [&] { makeFolder(0710); }, false, -1,
         "USB device folder " + strFolder + " is refused: its mode 710 lets others in"},
        {"a folder of another user",
         [&] {
             makeFolder(0700);
             EXPECT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
         },
         true, -1, "USB device folder " + strFolder + " is refused: it belongs to uid " + std::to_string(kNobody)},
        {"a link to a private folder",
         [&] {
             std::filesystem::create_directory(real);
             ::chmod(real.c_str(), 0700);
             std::filesystem::create_directory_symlink(real, folder);
         },
         false, -1, "USB device folder " + strFolder + " is refused: it is not a directory"},
    };
    for (const Case& c : cases) {
        if (c.bNeedsRoot && ::geteuid() != 0) {
            continue;  // only root can give a folder to another user
        }
        std::filesystem::remove_all(folder);
        std::filesystem::remove_all(real);
        c.prepare();
        const std::filesystem::path endpoint = folder / "tkx-usb-device";
        EXPECT_EQ(usbdrv::DeviceEndpoint(), endpoint) << c.szName;
        const int nListenFd = ListenUsbEndpoint(endpoint.string());
        ASSERT_GE(nListenFd, 0) << c.szName;

        CUsbDevice device;
        EXPECT_EQ(device.Open(), c.nOpen) << c.szName;
        if (c.nOpen == 0) {
            EXPECT_TRUE(HasUsbCaller(nListenFd)) << c.szName;
        } else {
            EXPECT_FALSE(HasUsbCaller(nListenFd)) << c.szName << ": the device heard from the tool";
            EXPECT_TRUE(ContainsLine(TraceLines(), c.strWhy)) << c.szName;
        }
        device.Close();
        ::close(nListenFd);
    }

    // A missing folder is made private; the open then fails for want of a device.
    std::filesystem::remove_all(folder);
    CUsbDevice device;
    EXPECT_EQ(device.Open(), -1);
    struct stat info {};
    ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(ContainsLine(TraceLines(), "USB device " + (folder / "tkx-usb-device").string() +
                                               ": No such file or directory"));
}

TEST_F(UsbDriverTest, ATransferLongerThanTheLargestIsAFailedReadThatTheTraceTells) {
    const UsbHandle hDevice = usbdrv::hOpenDevice([](const std::string& strLine) { WriteTraceLine(strLine); });
    ASSERT_NE(hDevice, kNoUsbDevice);
    m_device.Accept();
    m_device.Send(UsbData(Bytes(5000, 0x41)));
    m_device.Send(UsbData({0x02, 0x10, 0x10, 0x03}));
    std::vector<uint8_t> abRead(kUsbMaxTransfer);
    int nRead = 0;
    ASSERT_TRUE(PollUntil([&] { return (nRead = usbdrv::Read(hDevice, abRead.data(), kUsbMaxTransfer)) != 0; }));
    EXPECT_EQ(nRead, -1);
    EXPECT_TRUE(ContainsLine(TraceLines(), "USB transfer of 5000 bytes cut to 4096"));
    // The transfer behind it is whole.
    ASSERT_TRUE(PollUntil([&] { return (nRead = usbdrv::Read(hDevice, abRead.data(), kUsbMaxTransfer)) != 0; }));
    EXPECT_EQ(nRead, 4);
    usbdrv::CloseDevice(hDevice);
}

// A device that sends while nobody reads: the library holds at most kUsbMaxQueued transfers, the
// rest wait in the socket, and every one is handed out in order once the reads come.
TEST_F(UsbDriverTest, TheQueueOfReceivedTransfersIsBoundedAndLosesNothing) {
    CUsbDevice device;
    ASSERT_EQ(device.Open(), 0);
    m_device.Accept();
    constexpr int kSent = 3 * kUsbMaxQueued;
    std::thread sender([&] {
        for (int i = 0; i < kSent; ++i) {
            m_device.Send(UsbData({static_cast<uint8_t>(i), 0x00}));
        }
    });
    ASSERT_TRUE(PollUntil([&] { return usbdrv::QueuedTransfers(device.Handle()) == kUsbMaxQueued; }));
    // The reader has met a transfer beyond the bound and left it in the socket.
    EXPECT_TRUE(PollUntil([&] { return TraceHas(kHeldBackLine); }));
    EXPECT_EQ(usbdrv::QueuedTransfers(device.Handle()), kUsbMaxQueued);

    for (int i = 0; i < kSent; ++i) {
        uint8_t abRead[2] = {0xFF, 0xFF};
        ASSERT_TRUE(PollUntil([&] { return device.Read(abRead, 2) == 2; })) << i;
        EXPECT_EQ(abRead[0], static_cast<uint8_t>(i));
        EXPECT_LE(usbdrv::QueuedTransfers(device.Handle()), kUsbMaxQueued);
    }
    sender.join();
}

// A device that stops reading: a write waits for room at most kUsbWriteWait, then fails, the device
// counts as removed and the trace says why. A device that sends while the tool only writes (as in
// the fast send) is held back by the full queue and stops reading in turn; a device that says it
// goes while a write waits ends the write at once.
TEST_F(UsbDriverTest, AWriteToADeviceThatStopsReadingEndsByItself) {
    CFastClock clock;
    struct Case {
        const char* szName;
        bool bHeldBack;  // the device first sends more than the queue holds; else it sends nothing
        bool bGoes;      // the device says it goes once a write has waited 1 s
    };
    const Case cases[] = {
        {"a device held back by the full queue", true, false},
        {"a device that goes while the write waits", false, true},
    };
    const auto DrivenMs = [&] {
        return std::chrono::duration_cast<Milliseconds>(clock.Now().time_since_epoch()).count();
    };
    for (const Case& c : cases) {
        m_frontEnd.Clear();
        g_bUsbDetached.store(false);
        const size_t nTraceBefore = TraceLines().size();
        CUsbDevice device;
        ASSERT_EQ(device.Open(), 0) << c.szName;
        m_device.Accept();
        ASSERT_EQ(usbdrv::RegisterNotificationWindowHandle(device.Handle(), m_frontEnd), 0) << c.szName;
        std::thread sender;
        if (c.bHeldBack) {
            sender = std::thread([&] {
                for (int i = 0; i < 2 * kUsbMaxQueued; ++i) {
                    m_device.Send(UsbData({static_cast<uint8_t>(i)}));
                }
            });
            EXPECT_TRUE(PollUntil([&] { return TraceHas(kHeldBackLine); })) << c.szName;
        }

        // The tool writes fast-send frames until one fails.
        struct Run {
            int nResult = 0;
            Milliseconds lastWrite{0};  // how long the failed write took
        };
        std::atomic<long long> nWriteStartMs{-1};  // driven time of the write under way
        std::atomic<bool> bStop{false};
        std::future<Run> writes = std::async(std::launch::async, [&] {
            const Bytes frame(1030, 0x5A);
            Run run;
            while (!bStop.load()) {
                const Clock::TimePoint tStart = clock.Now();
                nWriteStartMs.store(DrivenMs());
                run.nResult = usbdrv::WriteWithSetupPacket(device.Handle(), frame.data(), 1030);
                run.lastWrite = std::chrono::duration_cast<Milliseconds>(clock.Now() - tStart);
                nWriteStartMs.store(-1);
                if (run.nResult != 1030) {
                    break;
                }
            }
            return run;
        });
        if (c.bGoes) {
            ASSERT_TRUE(PollUntil([&] {
                const long long nStart = nWriteStartMs.load();
                return nStart >= 0 && DrivenMs() - nStart >= 1000;
            })) << c.szName;
            m_device.Send({kUsbMsgRemoved});
        }
        if (writes.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << c.szName << ": the write waits for ever";
            bStop.store(true);
            while (writes.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
                m_device.ReceiveWithin(10);
            }
        }
        const Run run = writes.get();
        EXPECT_EQ(run.nResult, -1) << c.szName;
        std::vector<std::string> trace = TraceLines();
        trace.erase(trace.begin(), trace.begin() + static_cast<long>(nTraceBefore));
        const bool bBoundLine = ContainsLine(trace, "USB device took no transfer for 5000 ms: treated as removed");
        if (c.bGoes) {
            EXPECT_LT(run.lastWrite, kUsbWriteWait) << c.szName << ": the write saw the removal";
            EXPECT_FALSE(bBoundLine) << c.szName;
        } else {
            EXPECT_GE(run.lastWrite, kUsbWriteWait) << c.szName;
            EXPECT_LT(run.lastWrite, kUsbWriteWait + std::chrono::seconds(2)) << c.szName;
            EXPECT_TRUE(bBoundLine) << c.szName;
        }
        EXPECT_EQ(std::count(trace.begin(), trace.end(), kHeldBackLine), c.bHeldBack ? 1 : 0) << c.szName;
        // The device counts as removed: the notice came, and the next write fails at once.
        EXPECT_TRUE(g_bUsbDetached.load()) << c.szName;
        const Clock::TimePoint tNext = clock.Now();
        const uint8_t abByte[1] = {0x5A};
        EXPECT_EQ(usbdrv::WriteWithSetupPacket(device.Handle(), abByte, 1), -1) << c.szName;
        EXPECT_LT(clock.Now() - tNext, std::chrono::milliseconds(500)) << c.szName;

        device.Close();  // releases the device's own send, held back by the full queue
        if (sender.joinable()) {
            sender.join();
        }
        m_device.CloseConnection();
    }
}

// ZMODEM's reader over USB: bytes that pile up unread beyond kUsbMaxPending are a device gone wrong.
TEST_F(UsbDriverTest, ATransferLinkOverrunByTheDeviceCountsAsRemoval) {
    CUsbDevice device;
    ASSERT_EQ(device.Open(), 0);
    m_device.Accept();
    CUsbTransferLink link(device.Handle());
    constexpr int kTransfers = kUsbMaxPending / kUsbMaxTransfer;
    std::thread sender([&] {
        for (int i = 0; i < kTransfers; ++i) {
            m_device.Send(UsbData(Bytes(kUsbMaxTransfer, 0x5A)));
        }
    });
    ASSERT_TRUE(PollUntil([&] { return link.PendingInput() == kUsbMaxPending; }));
    sender.join();
    EXPECT_FALSE(link.IsLost()) << "the bound itself is no overrun";

    m_device.Send(UsbData({0x5A}));
    ASSERT_TRUE(PollUntil([&] {
        link.PendingInput();
        return link.IsLost();
    }));
    EXPECT_TRUE(g_bUsbDetached.load());
    EXPECT_TRUE(ContainsLine(TraceLines(), "USB device sent more than 262144 bytes ahead of the reads: treated as removed"));
    EXPECT_LE(link.PendingInput(), kUsbMaxPending);
}

TEST_F(UsbDriverTest, APacketReadTakesTheFrameAtTheStartOfATransferOfAtMost64Bytes) {
    CFastClock clock;
    CUsbDevice device;
    ASSERT_EQ(device.Open(), 0);
    m_device.Accept();
    CUsbPacketLink link(device, "qwerty", kUsbLinkTraits, kDbUsbAccess);

    struct Case {
        const char* szName;
        Bytes transfer;  // empty: nothing comes
        int nExpected;
    };
    const auto padded = [](Bytes frame, size_t nLength) {
        frame.resize(nLength, 0x00);
        return frame;
    };
    const Case cases[] = {
        {"NEGO_START", {0x02, 0x10, 0x10, 0x03}, 4},
        {"VERSION_INF", {0x02, 0x10, 0x15, 0x03, 'Q', 'V', '6', 0x03}, 8},
        {"NEGO_START padded", {0x02, 0x10, 0x10, 0x03, 0x00, 0x00, 0x00}, 4},
        {"VERSION_INF padded to 64 bytes", padded({0x02, 0x10, 0x15, 0x01, 'Q', 0x03}, 64), 6},
        {"LEN larger than the transfer", {0x02, 0x10, 0x15, 0xF0, 'Q', 'V', '6', 0x03}, -1},
        {"no ETX where LEN ends the frame", {0x02, 0x10, 0x15, 0x01, 'Q', 'V', '6', 0x03}, -1},
        {"no ETX at the end", {0x02, 0x10, 0x10, 0x04}, -1},
        {"a class no rule completes", {0x02, 0xFF, 0x10, 0x03}, -1},
        {"noise before the STX", {0x00, 0x02, 0x10, 0x10, 0x03}, -1},
        {"65 bytes", padded({0x02, 0x10, 0x10, 0x03}, 65), -1},
        {"nothing", {}, -1},
    };
    for (const Case& c : cases) {
        if (!c.transfer.empty()) {
            m_device.Send(UsbData(c.transfer));
        }
        uint8_t abFrame[kPacketBufferSize];
        const int nRead = link.ReadPacket(abFrame, kPacketBufferSize);
        EXPECT_EQ(nRead, c.nExpected) << c.szName;
        if (nRead > 0) {
            EXPECT_EQ(Bytes(abFrame, abFrame + nRead), Bytes(c.transfer.begin(), c.transfer.begin() + nRead)) << c.szName;
        }
    }
    // The reader writes neither a mark per empty read nor a dump of what it read.
    EXPECT_TRUE(m_frontEnd.MonitorLines().empty());
    for (const std::string& strLine : TraceLines()) {
        EXPECT_EQ(strLine.find("OnePacket-Received"), std::string::npos) << strLine;
    }
}

TEST_F(UsbDriverTest, TheSentFramesAreDumpedWithoutTheAccessWordAndThePassword) {
    CUsbDevice device;
    ASSERT_EQ(device.Open(), 0);
    m_device.Accept();
    CUsbPacketLink link(device, "qwerty", kUsbLinkTraits, kDbUsbAccess);
    ASSERT_TRUE(USB_SendEnter(link));
    ASSERT_TRUE(USB_SendAccessWord(link));
    ASSERT_TRUE(link.SendFrame(BuildPasswordReq({'7', '3', '9', '1'})));
    EXPECT_EQ(m_frontEnd.MonitorLines(),
              (std::vector<std::string>{"WriteData[7]: 02 14 10 00 01 0d 03", "WriteData[13]: 02 14 10 00 07 0d 03",
                                        "WriteData[9]: 02 10 18 04 03"}));
    EXPECT_EQ(m_device.Receive(), UsbData(BuildTerminalFrame("\r")));
    EXPECT_EQ(m_device.Receive(), UsbData(BuildTerminalFrame("qwerty\r")));
}

// The prompt wait of each tool, read by read. The database tool pauses before each of its seven
// reads and counts a read too short to hold characters as nothing yet; the upgrade tool reads at
// once and ends its wait on such a read. A failed driver read ends both.
TEST_F(UsbDriverTest, ThePromptWaitOfEachTool) {
    CFastClock clock;
    const Bytes prompt = BuildTerminalFrame("PASSWORD: ");
    Bytes wrongCount = prompt;
    wrongCount[4] = 0xFF;  // the count is not looked at
    const Bytes empty = BuildTerminalFrame("");
    const Bytes fiveBytes = {0x02, 0x14, 0x10, 0x00, 0x03};

    struct Case {
        const char* szName;
        const UsbAccessTraits& access;
        std::vector<Bytes> transfers;
        bool bDeviceGoes;  // the device goes after the transfers
        bool bResult;
        int nMarks;                  // ". " lines
        std::string strUnmatched;    // a line of unmatched text, in the monitor or the trace
        bool bUnmatchedInMonitor;
    };
    const Case cases[] = {
        {"dbxfer: the prompt", kDbUsbAccess, {prompt}, false, true, 0, "", false},
        {"dbxfer: the prompt in two frames", kDbUsbAccess,
         {BuildTerminalFrame("PASS"), BuildTerminalFrame("WORD: ")}, false, true, 0, "PASS", false},
        {"dbxfer: a count that does not match", kDbUsbAccess, {wrongCount}, false, true, 0, "", false},
        {"dbxfer: nothing comes", kDbUsbAccess, {}, false, false, 3, "", false},
        {"dbxfer: reads too short for characters", kDbUsbAccess, {empty, fiveBytes, empty, empty}, false, false, 3, "",
         false},
        {"dbxfer: a short read, then the prompt", kDbUsbAccess, {empty, prompt}, false, true, 0, "", false},
        {"dbxfer: the device goes", kDbUsbAccess, {}, true, false, 0, "", false},
        {"swxfer: the prompt", kUpgradeUsbAccess, {prompt}, false, true, 0, "", false},
        {"swxfer: the prompt in two frames", kUpgradeUsbAccess,
         {BuildTerminalFrame("PASS"), BuildTerminalFrame("WORD: ")}, false, true, 0, "PASS", true},
        {"swxfer: a count that does not match", kUpgradeUsbAccess, {wrongCount}, false, true, 0, "", false},
        {"swxfer: nothing comes", kUpgradeUsbAccess, {}, false, false, 0, "", false},
        {"swxfer: a read of five bytes ends the wait", kUpgradeUsbAccess, {fiveBytes, prompt}, false, false, 0, "",
         false},
        {"swxfer: empty frames are read on", kUpgradeUsbAccess, {empty, empty, prompt}, false, true, 1, "", false},
        {"swxfer: the device goes", kUpgradeUsbAccess, {}, true, false, 0, "", false},
    };
    for (const Case& c : cases) {
        m_frontEnd.Clear();
        g_bUsbDetached.store(false);
        CUsbDevice device;
        ASSERT_EQ(device.Open(), 0) << c.szName;
        m_device.Accept();
        CUsbPacketLink link(device, "qwerty", kUsbLinkTraits, c.access);
        for (const Bytes& transfer : c.transfers) {
            m_device.Send(UsbData(transfer));
        }
        // Every transfer has reached the driver before the wait begins.
        ASSERT_TRUE(PollUntil([&] {
            return usbdrv::QueuedTransfers(device.Handle()) == static_cast<int>(c.transfers.size());
        })) << c.szName;
        if (c.bDeviceGoes) {
            ASSERT_TRUE(m_device.Remove(device.Handle())) << c.szName;
        }

        EXPECT_EQ(USB_WaitPrompt(link), c.bResult) << c.szName;
        const std::vector<std::string> monitor = m_frontEnd.MonitorLines();
        EXPECT_EQ(std::count(monitor.begin(), monitor.end(), ". "), c.nMarks) << c.szName;
        if (!c.strUnmatched.empty()) {
            EXPECT_EQ(ContainsLine(monitor, c.strUnmatched), c.bUnmatchedInMonitor) << c.szName;
            EXPECT_EQ(ContainsLine(TraceLines(), c.strUnmatched), true) << c.szName;
        }
        m_device.CloseConnection();
    }
}

TEST(UsbFramesTest, TheCharactersOfATerminalFrameAreWhatStandsBetweenItsHeadAndItsTail) {
    const Bytes prompt = BuildTerminalFrame("PASSWORD: ");
    EXPECT_EQ(prompt.size(), 16u);
    EXPECT_EQ(BuildTerminalFrame("qwerty\r"), (Bytes{0x02, 0x14, 0x10, 0x00, 0x07, 'q', 'w', 'e', 'r', 't', 'y', 0x0D, 0x03}));

    struct Case {
        const char* szName;
        Bytes frame;
        std::string strText;
    };
    const Case cases[] = {
        {"the prompt", prompt, "PASSWORD: "},
        {"empty text", {0x02, 0x14, 0x10, 0x00, 0x00, 0x03}, ""},
        {"a count larger than the read", {0x02, 0x14, 0x10, 0x00, 0xFF, 'P', 'A', 0x03}, "PA"},
        {"a count smaller than the read", {0x02, 0x14, 0x10, 0x00, 0x01, 'P', 'A', 0x03}, "PA"},
        {"another head", {0x00, 0x10, 0x10, 0x00, 0x01, 'P', 0x04}, "P"},
        {"too short", {0x02, 0x14, 0x10, 0x00, 0x03}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TerminalCharacters(c.frame.data(), static_cast<int>(c.frame.size())), c.strText) << c.szName;
    }
}

}  // namespace
