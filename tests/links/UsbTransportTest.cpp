// The USB driver library against a device of the test's own (a SOCK_SEQPACKET listener), and the
// USB link's frame readers: what goes out as one transfer, what a read hands out, removal, and
// which transfers count as one frame.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "links/JobState.h"
#include "links/UsbTransport.h"
#include "platform/Profile.h"
#include "tests/support/FastClock.h"
#include "tests/support/HeadlessFrontEnd.h"
#include "tests/support/MemoryProfile.h"
#include "tests/support/PollUntil.h"
#include "tests/support/TempDir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The device end: accepts the driver's connection and exchanges raw messages with it.
class CTestDevice {
public:
    explicit CTestDevice(const std::string& strPath) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        strPath.copy(address.sun_path, sizeof(address.sun_path) - 1);
        m_listenFd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        EXPECT_EQ(::bind(m_listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(m_listenFd, 2), 0);
        GetProfile().WriteProfileString("USBConfiguration", "Endpoint", strPath);
    }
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

    CScopedMemoryProfile m_profile;
    CTempDir m_dir;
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

TEST_F(UsbDriverTest, NoDeviceGivesNoHandle) {
    GetProfile().WriteProfileString("USBConfiguration", "Endpoint", (m_dir.Path() / "nobody").string());
    CUsbDevice device;
    EXPECT_EQ(device.Open(), -1);
    uint8_t abByte[1] = {0};
    EXPECT_EQ(device.Read(abByte, 1), -1);
    EXPECT_EQ(device.Write(abByte, 1), -1);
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
