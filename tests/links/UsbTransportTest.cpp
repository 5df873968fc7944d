// The USB driver library against a device of the test's own (a SOCK_SEQPACKET listener), and the
// USB link's frame readers: what goes out as one transfer, what a read hands out, removal, and
// which transfers count as one frame.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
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
#include "transfer/UsbTransferLink.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr unsigned kNobody = 65534;

// A listening SOCK_SEQPACKET socket on the path, or -1.
int Listen(const std::string& strPath) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    strPath.copy(address.sun_path, sizeof(address.sun_path) - 1);
    const int nFd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (::bind(nFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(nFd, 2) != 0) {
        ::close(nFd);
        return -1;
    }
    return nFd;
}

// Whether a connection waits on the listening socket.
bool HasCaller(int nListenFd) {
    pollfd poller{nListenFd, POLLIN, 0};
    return ::poll(&poller, 1, 0) == 1;
}

// The device end: accepts the driver's connection and exchanges raw messages with it. It names
// its path as the profile's endpoint unless the test looks at the default endpoint.
class CTestDevice {
public:
    explicit CTestDevice(const std::string& strPath, bool bSetEndpoint = true) : m_listenFd(Listen(strPath)) {
        EXPECT_GE(m_listenFd, 0) << strPath;
        if (bSetEndpoint) {
            GetProfile().WriteProfileString("USBConfiguration", "Endpoint", strPath);
        }
    }
    bool HasCaller() const { return ::HasCaller(m_listenFd); }
    ~CTestDevice() {
        CloseConnection();
        ::close(m_listenFd);
    }
    void Accept() { m_fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC); }
    void Send(const Bytes& message) { ::send(m_fd, message.data(), message.size(), MSG_NOSIGNAL); }
    Bytes Receive() {
        Bytes message(8192);
        const ssize_t n = ::recv(m_fd, message.data(), message.size(), 0);
        message.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return message;
    }
    void CloseConnection() {
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }

private:
    int m_listenFd = -1;
    int m_fd = -1;
};

Bytes Data(const Bytes& bytes) {
    Bytes message(1 + bytes.size(), 0x01);
    std::copy(bytes.begin(), bytes.end(), message.begin() + 1);
    return message;
}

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
    CTestDevice m_device{(m_dir.Path() / "device").string()};
    CHeadlessFrontEnd m_frontEnd;
};

TEST_F(UsbDriverTest, WritesAreOneTransferEachAndReadsHandOutOneTransferAtATime) {
    CUsbDevice device;
    ASSERT_EQ(device.Open(), 0);
    m_device.Accept();

    const Bytes frame = {0x02, 0x10, 0x14, 0x03};
    EXPECT_EQ(device.Write(frame.data(), 4), 1);
    EXPECT_EQ(m_device.Receive(), Data(frame));
    EXPECT_EQ(usbdrv::dwSendSetupPacket(device.Handle(), 0x43, 0x13, 1006, 0, 0x02, 0), 0u);
    EXPECT_EQ(m_device.Receive(), (Bytes{0x02, 0x43, 0x13, 0x03, 0xEE, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00}));

    uint8_t abRead[64];
    EXPECT_EQ(device.Read(abRead, 64), 0) << "nothing has arrived";
    m_device.Send(Data({0x02, 0x10, 0x10, 0x03}));
    m_device.Send(Data({0x02, 0x10, 0x19, 0x03}));
    ASSERT_TRUE(PollUntil([&] { return device.Read(abRead, 64) == 4; }, std::chrono::milliseconds(2000)));
    EXPECT_EQ(abRead[2], 0x10);
    // Reads never wait: the second transfer is handed out by a later read once it has arrived.
    ASSERT_TRUE(PollUntil([&] { return device.Read(abRead, 64) == 4; }, std::chrono::milliseconds(2000)));
    EXPECT_EQ(abRead[2], 0x19);

    // A transfer longer than the read asked for is a failed read, not a cut frame.
    m_device.Send(Data(Bytes(65, 0x41)));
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
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0 || Listen(strPath) < 0) {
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
        const int nListenFd = Listen(endpoint.string());
        ASSERT_GE(nListenFd, 0) << c.szName;

        CUsbDevice device;
        EXPECT_EQ(device.Open(), c.nOpen) << c.szName;
        if (c.nOpen == 0) {
            EXPECT_TRUE(HasCaller(nListenFd)) << c.szName;
        } else {
            EXPECT_FALSE(HasCaller(nListenFd)) << c.szName << ": the device heard from the tool";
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
    m_device.Send(Data(Bytes(5000, 0x41)));
    m_device.Send(Data({0x02, 0x10, 0x10, 0x03}));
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
            m_device.Send(Data({static_cast<uint8_t>(i), 0x00}));
        }
    });
    ASSERT_TRUE(PollUntil([&] { return usbdrv::QueuedTransfers(device.Handle()) == kUsbMaxQueued; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(usbdrv::QueuedTransfers(device.Handle()), kUsbMaxQueued);

    for (int i = 0; i < kSent; ++i) {
        uint8_t abRead[2] = {0xFF, 0xFF};
        ASSERT_TRUE(PollUntil([&] { return device.Read(abRead, 2) == 2; })) << i;
        EXPECT_EQ(abRead[0], static_cast<uint8_t>(i));
        EXPECT_LE(usbdrv::QueuedTransfers(device.Handle()), kUsbMaxQueued);
    }
    sender.join();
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
            m_device.Send(Data(Bytes(kUsbMaxTransfer, 0x5A)));
        }
    });
    ASSERT_TRUE(PollUntil([&] { return link.PendingInput() == kUsbMaxPending; }));
    sender.join();
    EXPECT_FALSE(link.IsLost()) << "the bound itself is no overrun";

    m_device.Send(Data({0x5A}));
    ASSERT_TRUE(PollUntil([&] {
        link.PendingInput();
        return link.IsLost();
    }));
    EXPECT_TRUE(g_bUsbDetached.load());
    EXPECT_TRUE(ContainsLine(TraceLines(), "USB device sent more than 262144 bytes ahead of the reads: treated as removed"));
    EXPECT_LE(link.PendingInput(), kUsbMaxPending);
}

TEST_F(UsbDriverTest, APacketReadTakesOnlyATransferThatIsExactlyOneFrame) {
    CFastClock clock;
    CUsbDevice device;
    ASSERT_EQ(device.Open(), 0);
    m_device.Accept();
    CUsbPacketLink link(device, "qwerty", kUsbLinkTraits, kDbUsbAccess);

    struct Case {
        const char* szName;
        Bytes transfer;
        int nExpected;
    };
    const Case cases[] = {
        {"NEGO_START", {0x02, 0x10, 0x10, 0x03}, 4},
        {"VERSION_INF", {0x02, 0x10, 0x15, 0x03, 'Q', 'V', '6', 0x03}, 8},
        {"LEN larger than the transfer", {0x02, 0x10, 0x15, 0xF0, 'Q', 'V', '6', 0x03}, -1},
        {"LEN smaller than the transfer", {0x02, 0x10, 0x15, 0x01, 'Q', 'V', '6', 0x03}, -1},
        {"no ETX at the end", {0x02, 0x10, 0x10, 0x04}, -1},
        {"noise before the STX", {0x00, 0x02, 0x10, 0x10, 0x03}, -1},
        {"65 bytes", [] {
             Bytes b{0x02, 0x10, 0x15, 60};
             b.resize(64, 'x');
             b.push_back(0x03);
             return b;
         }(), -1},
    };
    for (const Case& c : cases) {
        m_device.Send(Data(c.transfer));
        uint8_t abFrame[kPacketBufferSize];
        EXPECT_EQ(link.ReadPacket(abFrame, kPacketBufferSize), c.nExpected) << c.szName;
    }
}

TEST(UsbFramesTest, TerminalFramesAreTakenOnlyWhenTheirCountMatches) {
    const Bytes prompt = BuildTerminalFrame("PASSWORD: ");
    EXPECT_EQ(prompt.size(), 16u);
    EXPECT_EQ(BuildTerminalFrame("qwerty\r"), (Bytes{0x02, 0x14, 0x10, 0x00, 0x07, 'q', 'w', 'e', 'r', 't', 'y', 0x0D, 0x03}));

    struct Case {
        const char* szName;
        Bytes frame;
        bool bTaken;
        std::string strText;
    };
    const Case cases[] = {
        {"the prompt", prompt, true, "PASSWORD: "},
        {"empty text", {0x02, 0x14, 0x10, 0x00, 0x00, 0x03}, true, ""},
        {"count larger than the read", {0x02, 0x14, 0x10, 0x00, 0xFF, 'P', 'A', 0x03}, false, ""},
        {"count smaller than the read", {0x02, 0x14, 0x10, 0x00, 0x01, 'P', 'A', 0x03}, false, ""},
        {"another class", {0x02, 0x10, 0x10, 0x00, 0x01, 'P', 0x03}, false, ""},
        {"no ETX", {0x02, 0x14, 0x10, 0x00, 0x01, 'P', 0x04}, false, ""},
        {"too short", {0x02, 0x14, 0x10, 0x00, 0x03}, false, ""},
    };
    for (const Case& c : cases) {
        std::string strText = "stale";
        EXPECT_EQ(ParseTerminalFrame(c.frame.data(), static_cast<int>(c.frame.size()), strText), c.bTaken) << c.szName;
        EXPECT_EQ(strText, c.strText) << c.szName;
    }
}

}  // namespace
