// The USB link's fast data paths against a device of the test's own, each ending as a row: the
// frames of an upload byte for byte in each tool (the upgrade tool's setup packet before each
// frame, the pause after the database tool's start), a write the driver refuses, Cancel part-way,
// a removal after the last frame, and the download's failed read and idle limit. The pauses run on a driven clock that notes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "links/JobState.h"
#include "links/Numbering.h"
#include "platform/ToolTraits.h"
#include "platform/UsbDriver.h"
#include "tests/support/HeadlessFrontEnd.h"
#include "tests/support/MemoryProfile.h"
#include "tests/support/ScopedGlobals.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextFiles.h"
#include "tests/support/UsbTestDevice.h"
#include "tests/transfer/SerialPeerFixture.h"
#include "transfer/DbFile.h"
#include "transfer/UsbFastPath.h"
#include "transfer/UsbTransferLink.h"
#include "transfer/ZmodemSession.h"

namespace {

using Bytes = std::vector<uint8_t>;
using std::chrono::milliseconds;

// A driven clock (every wait that nothing ends moves the time to its end at once) that notes how
// long each sleep or wait was to be.
class CWaitNotingClock final : public Clock {
public:
    TimePoint Now() const override { return m_time.Now(); }
    void SleepFor(Milliseconds duration) override {
        Note(duration);
        m_time.SleepFor(duration);
    }
    bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, TimePoint deadline,
                   const std::function<bool()>& ready) override {
        Note(std::chrono::duration_cast<Milliseconds>(deadline - m_time.Now()));
        return m_time.WaitUntil(lock, cv, deadline, ready);
    }
    std::vector<Milliseconds> Waits() const {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_waits;
    }

private:
    void Note(Milliseconds duration) {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_waits.push_back(duration);
    }

    ManualClock m_time{true};
    mutable std::mutex m_mutex;
    std::vector<Milliseconds> m_waits;
};

// A driven clock like the one above that lets the device go (sets g_bUsbDetached, as the removal
// notice does) when the sender begins its nWait-th wait, counted from 1.
class CRemovalInWaitClock final : public Clock {
public:
    explicit CRemovalInWaitClock(int nWait) : m_nRemovalWait(nWait) {}
    TimePoint Now() const override { return m_time.Now(); }
    void SleepFor(Milliseconds duration) override {
        Count();
        m_time.SleepFor(duration);
    }
    bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, TimePoint deadline,
                   const std::function<bool()>& ready) override {
        Count();
        return m_time.WaitUntil(lock, cv, deadline, ready);
    }

private:
    void Count() {
        if (++m_nWaits == m_nRemovalWait) {
            g_bUsbDetached.store(true);
        }
    }

    ManualClock m_time{true};
    const int m_nRemovalWait;
    std::atomic<int> m_nWaits{0};
};

Bytes Pattern(size_t nCount) {
    Bytes abBytes(nCount);
    for (size_t i = 0; i < nCount; ++i) {
        abBytes[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    return abBytes;
}

// A frame's head, its data, then the ETX.
Bytes Framed(Bytes head, const Bytes& data) {
    head.insert(head.end(), data.begin(), data.end());
    head.push_back(0x03);
    return head;
}

class UsbFastPathTest : public ::testing::Test {
protected:
    UsbFastPathTest() { g_bUsbDetached.store(false); }
    ~UsbFastPathTest() override {
        g_hDBFile.Close();
        usbdrv::CloseDevice(m_hDevice);
        g_bUsbDetached.store(false);
    }

    void SetUp() override {
        m_hDevice = usbdrv::hOpenDevice();
        ASSERT_NE(m_hDevice, kNoUsbDevice);
        m_device.Accept();
    }

    std::string WriteFile(const char* szName, const Bytes& abBytes) const {
        const std::string strPath = (m_dir.Path() / szName).string();
        std::ofstream file(strPath, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(abBytes.data()), static_cast<std::streamsize>(abBytes.size()));
        return strPath;
    }

    // The upload of a whole file of the given bytes while device() plays the device; the session is
    // at hand to device() for a Cancel.
    int RunSend(const Bytes& abFile, const std::function<void(CZmodemSession&, const std::function<bool()>&)>& device) {
        const std::string strFile = WriteFile("send.bin", abFile);
        g_dwDBFileOffset.store(0);
        m_dwDBSize.store(static_cast<uint32_t>(abFile.size()));
        EXPECT_TRUE(g_hDBFile.Open(strFile, CDbFile::Mode::Read));
        CUsbTransferLink link(m_hDevice);
        CZmodemSession session(link, LINK_USB, CZmodemSession::kModeSend, strFile);
        session.State().szZFileName = strFile;
        session.SetBlock(0, static_cast<uint32_t>(abFile.size()));
        std::future<int> result = std::async(std::launch::async, [&] { return USB_FASTDataSend(session, m_hDevice); });
        device(session, [&] { return result.wait_for(milliseconds(0)) == std::future_status::ready; });
        const int nResult = result.get();
        g_hDBFile.Close();
        return nResult;
    }

    int RunReceive(uint32_t dwSize) {
        const std::string strFile = WriteFile("receive.usr", Bytes(dwSize, 0xEE));
        g_dwDBFileOffset.store(0);
        m_dwDBSize.store(dwSize);
        EXPECT_TRUE(g_hDBFile.Open(strFile, CDbFile::Mode::Write));
        CUsbTransferLink link(m_hDevice);
        CZmodemSession session(link, LINK_USB, CZmodemSession::kModeReceive, strFile);
        session.State().szFileName = strFile;
        const int nResult = USB_FASTDataReceive(session, m_hDevice);
        g_hDBFile.Close();
        return nResult;
    }

    // Every message the device gets until the sender has ended (the connection stays open).
    std::vector<Bytes> DrainDevice(const std::function<bool()>& senderDone) {
        std::vector<Bytes> messages;
        for (;;) {
            const bool bDone = senderDone();
            Bytes message = m_device.ReceiveWithin(bDone ? 0 : 20);
            if (message.empty() && bDone) {
                return messages;
            }
            if (!message.empty()) {
                messages.push_back(std::move(message));
            }
        }
    }

    std::vector<std::string> Lines() const { return m_frontEnd.MonitorLines(); }


    // The device goes; the driver has seen it once its calls fail.
    void RemoveDevice() { ASSERT_TRUE(m_device.Remove(m_hDevice)); }

    // A fresh device for the next row.
    void ReopenDevice() {
        usbdrv::CloseDevice(m_hDevice);
        m_device.CloseConnection();
        m_hDevice = usbdrv::hOpenDevice();
        ASSERT_NE(m_hDevice, kNoUsbDevice);
        m_device.Accept();
    }

    CWaitNotingClock m_clock;
    CScopedClock m_scopedClock{m_clock};
    CScopedMemoryProfile m_profile;
    CTempDir m_dir;
    CScopedTraceLocation m_trace{m_dir.Path().string(), "12311202"};
    CHeadlessFrontEnd m_frontEnd;
    CTestUsbDevice m_device{(m_dir.Path() / "device").string()};
    UsbHandle m_hDevice = kNoUsbDevice;
};

// A file of one whole frame and a last piece of 1000 bytes: the frames as each tool writes them.
TEST_F(UsbFastPathTest, TheUploadFramesOfEachToolByteForByte) {
    const Bytes abFile = Pattern(2024);
    const Bytes abFirst(abFile.begin(), abFile.begin() + 1024);
    const Bytes abLast(abFile.begin() + 1024, abFile.end());
    struct Case {
        const char* szName;
        const ToolTraits& tool;
        std::vector<Bytes> messages;  // what the device gets
        std::vector<std::string> lines;
        std::vector<Milliseconds> firstWaits;  // the pause before the start, then after it
        bool bStartTrace;                      // "-----Start USB_FASTDataSend()" traced
        std::vector<std::string> transmitted;  // the texts of the window's transmitted bytes
    };
    const Case cases[] = {
        {"dbxfer",
         kDbToolTraits,
         {UsbData(Framed({0x02, 0x12, 0x15, 0x04, 0x00}, abFirst)),
          UsbData(Framed({0x02, 0x12, 0x15, 0x03, 0xE8}, abLast))},
         {"USB_FASTDataSend : total send : 2036 bytes"},
         {milliseconds(500), milliseconds(2), milliseconds(20)},
         true,
         {}},
        {"swxfer",
         kUpgradeToolTraits,
         {Bytes{0x02, 0x43, 0x13, 0x04, 0x06, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00},
          UsbData(Framed({0x02, 0x11, 0x15, 0x04, 0x00}, abFirst)),
          Bytes{0x02, 0x43, 0x13, 0x03, 0xEE, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00},
          UsbData(Framed({0x02, 0x11, 0x15, 0x03, 0xE8}, abLast))},
         {"USB_FASTDataSend : filesize : 2024 bytes", "USB_FASTDataSend : total send : 2036 bytes"},
         {milliseconds(500), milliseconds(20)},
         false,
         {"1024 bytes", "2024 bytes"}},
    };
    for (const Case& c : cases) {
        CScopedToolTraits tool(c.tool);
        m_frontEnd.Clear();
        const size_t nWaitsBefore = m_clock.Waits().size();
        const size_t nTraceBefore = ReadText(TraceFilePath()).size();
        std::vector<Bytes> messages;
        EXPECT_EQ(RunSend(abFile, [&](CZmodemSession&, const std::function<bool()>& senderDone) {
                      messages = DrainDevice(senderDone);
                  }),
                  0)
            << c.szName;
        EXPECT_EQ(messages, c.messages) << c.szName;
        EXPECT_TRUE(ContainsLinesInOrder(Lines(), c.lines)) << c.szName;
        const std::vector<Milliseconds> waits = m_clock.Waits();
        ASSERT_GE(waits.size(), nWaitsBefore + c.firstWaits.size()) << c.szName;
        EXPECT_EQ(std::vector<Milliseconds>(waits.begin() + static_cast<long>(nWaitsBefore),
                                            waits.begin() + static_cast<long>(nWaitsBefore + c.firstWaits.size())),
                  c.firstWaits)
            << c.szName;
        const std::vector<std::string> trace = TraceLineTexts(ReadText(TraceFilePath()).substr(nTraceBefore));
        EXPECT_EQ(ContainsLine(trace, "-----Start USB_FASTDataSend()"), c.bStartTrace) << c.szName;
        // Data bytes, never the frames' six more each: the figure ends at the file's size.
        EXPECT_EQ(TransferTexts(m_frontEnd, TransferField::Transmitted), c.transmitted) << c.szName;
    }
}

// The endings of an upload that does not go through, in each tool.
TEST_F(UsbFastPathTest, AnUploadThatDoesNotGoThroughFails) {
    struct Case {
        const char* szName;
        const ToolTraits& tool;
        bool bCancel;  // else the device goes before the first frame
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"dbxfer: the driver refuses the write", kDbToolTraits, false,
         {"USB Disconnected or Write Error in USB_FASTSEND\n"}},
        {"swxfer: the driver refuses the write", kUpgradeToolTraits, false, {"Write Error in USB_FASTDataSend\n"}},
        {"dbxfer: Cancel part-way", kDbToolTraits, true, {}},
        {"swxfer: Cancel part-way", kUpgradeToolTraits, true, {}},
    };
    constexpr size_t kFileSize = 4 * 1024 * 1024;
    constexpr long kFileFrames = kFileSize / 1024;
    for (const Case& c : cases) {
        CScopedToolTraits tool(c.tool);
        m_frontEnd.Clear();
        if (!c.bCancel) {
            RemoveDevice();
        }
        std::vector<Bytes> messages;  // what reached the device
        const int nResult =
            RunSend(Pattern(kFileSize), [&](CZmodemSession& session, const std::function<bool()>& senderDone) {
                if (c.bCancel) {
                    messages.push_back(m_device.ReceiveWithin(5000));
                    EXPECT_FALSE(messages.front().empty()) << c.szName;
                    session.RequestCancel();
                    const std::vector<Bytes> rest = DrainDevice(senderDone);
                    messages.insert(messages.end(), rest.begin(), rest.end());
                }
            });
        EXPECT_EQ(nResult, -1) << c.szName;
        const std::vector<std::string> lines = Lines();
        EXPECT_TRUE(ContainsLinesInOrder(lines, c.lines)) << c.szName;
        for (const std::string& strLine : lines) {
            EXPECT_EQ(strLine.find("total send"), std::string::npos) << c.szName << ": " << strLine;
            if (c.bCancel) {
                // A Cancel is no failed write (the send has no line of its own for it).
                EXPECT_EQ(strLine.find("Write Error"), std::string::npos) << c.szName << ": " << strLine;
            }
        }
        if (c.bCancel) {
            // The send stopped at the Cancel: the device got what the socket held then, far short of the file.
            const long nFrames = std::count_if(messages.begin(), messages.end(), [](const Bytes& message) {
                return !message.empty() && message[0] == kUsbMsgData;
            });
            EXPECT_GE(nFrames, 1) << c.szName;
            EXPECT_LT(nFrames, kFileFrames / 16) << c.szName;
        }
        ReopenDevice();
    }
}

// A device that goes once the one frame of a file is out, in each tool's last pauses: the upgrade
// tool pauses after the last frame and only then looks whether the device went; the database
// tool looks straight after the frame's pause and no more after its closing pause.
TEST_F(UsbFastPathTest, ADeviceThatGoesAfterTheLastFrameIsSeenInEachToolsOrder) {
    struct Case {
        const char* szName;
        const ToolTraits& tool;
        int nRemovalWait;  // the sender's wait in which the device goes
        int nResult;
        std::vector<std::string> lines;
        std::vector<std::string> absentLines;
    };
    const Case cases[] = {
        // Waits: 500 ms before, 20 ms after the frame, 20 ms before the last look.
        {"swxfer: while the last frame settles",
         kUpgradeToolTraits,
         3,
         -1,
         {"USB_FASTDataSend : filesize : 1000 bytes", "RemoveOPKORU CHECK() : USB Disconnected.................\n"},
         {"USB_FASTDataSend : total send : 1006 bytes"}},
        // Waits: 500 ms before, 2 ms after the start, 20 ms after the frame, 1000 ms at the end.
        {"dbxfer: in the frame's pause",
         kDbToolTraits,
         3,
         -1,
         {"USB_FASTDataSend : total send : 1006 bytes", "USB Disconnected.................\n"},
         {}},
        {"dbxfer: in the pause after the total",
         kDbToolTraits,
         4,
         0,
         {"USB_FASTDataSend : total send : 1006 bytes"},
         {"USB Disconnected.................\n"}},
    };
    for (const Case& c : cases) {
        CScopedToolTraits tool(c.tool);
        CRemovalInWaitClock clock(c.nRemovalWait);
        CScopedClock scopedClock(clock);
        m_frontEnd.Clear();
        g_bUsbDetached.store(false);
        std::vector<Bytes> messages;
        EXPECT_EQ(RunSend(Pattern(1000), [&](CZmodemSession&, const std::function<bool()>& senderDone) {
                      messages = DrainDevice(senderDone);
                  }),
                  c.nResult)
            << c.szName;
        EXPECT_EQ(messages.size(), c.tool.numbering == SystemNumbering::Upgrade ? 2u : 1u) << c.szName;
        EXPECT_TRUE(ContainsLinesInOrder(Lines(), c.lines)) << c.szName;
        for (const std::string& strLine : c.absentLines) {
            EXPECT_FALSE(ContainsLine(Lines(), strLine)) << c.szName << ": " << strLine;
        }
    }
    g_bUsbDetached.store(false);
}

// The download's endings without a block: a read that fails, and a device that sends nothing for
// the idle limit.
TEST_F(UsbFastPathTest, ADownloadWithoutItsPiecesFails) {
    struct Case {
        const char* szName;
        bool bDeviceGoes;
        std::vector<std::string> lines;
        Milliseconds idle;  // how long the driven clock ran in the piece loop
    };
    const Case cases[] = {
        {"a failed read", true, {"-----Start USB_FASTDataReceive()"}, milliseconds(0)},
        {"nothing comes", false, {"-----Start USB_FASTDataReceive()", "USB_FASTDataReceive : nothing came for 30 s"},
         kUsbFastIdleLimit},
    };
    for (const Case& c : cases) {
        m_frontEnd.Clear();
        if (c.bDeviceGoes) {
            RemoveDevice();
        }
        const Clock::TimePoint tStart = m_clock.Now();
        EXPECT_EQ(RunReceive(4096), -1) << c.szName;
        EXPECT_TRUE(ContainsLinesInOrder(Lines(), c.lines)) << c.szName;
        EXPECT_FALSE(ContainsLine(Lines(), "USB_FASTDataReceive : total send : 0 bytes")) << c.szName;
        const Milliseconds ran = std::chrono::duration_cast<Milliseconds>(m_clock.Now() - tStart);
        EXPECT_GE(ran, milliseconds(500) + c.idle) << c.szName;
        EXPECT_LT(ran, milliseconds(500) + c.idle + milliseconds(100)) << c.szName;
        ReopenDevice();
    }
}

}  // namespace
