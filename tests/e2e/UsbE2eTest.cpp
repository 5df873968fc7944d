// Whole jobs over the USB link against the simulated USB device (served on a socket of the test's
// own folder): database uploads and downloads by the fast path and by ZMODEM over the device, the
// scripted faults with the lines and outcome they end with, removal of the device, a second job
// on a fresh handle, and upgrades by the fast send and by ZMODEM.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "links/AccessWord.h"
#include "links/DbFileHeader.h"
#include "links/Numbering.h"
#include "platform/Format.h"
#include "platform/Profile.h"
#include "platform/ProfileKeys.h"
#include "tests/e2e/TcpE2eFixture.h"
#include "tests/e2e/UpgradeE2eFixture.h"
#include "tests/support/TextFiles.h"

namespace {

constexpr uint32_t kTkx70Size = 0x80000;
constexpr uint32_t kTkx900Size = 0x170000;
constexpr const char* kTkx70Version = "QV66P-A1.20";
constexpr const char* kTkx900OldVersion = "QV30P-A1.20";
constexpr const char* kTkx500OldVersion = "QV90P-A1.20";

// Points the running tool's driver library at the device's socket.
void UseEndpoint(const std::filesystem::path& endpoint) {
    ASSERT_TRUE(GetProfile().WriteProfileString("USBConfiguration", "Endpoint", endpoint.string()));
}

// Runs job() while a thread of its own waits until cueDue() holds, then plays cue() (also when the
// job ends first); without a cueDue the job runs alone.
JobResult RunWithCue(const std::function<bool()>& cueDue, const std::function<void()>& cue,
                     const std::function<JobResult()>& job) {
    if (!cueDue) {
        return job();
    }
    std::atomic<bool> bJobOver{false};
    std::thread cueThread([&] {
        while (!bJobOver.load() && !cueDue()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        cue();
    });
    const JobResult result = job();
    bJobOver.store(true);
    cueThread.join();
    return result;
}

class UsbE2eTest : public TcpE2eTest {
protected:
    UsbE2eTest() { EXPECT_TRUE(StoreAccessWord(kE2eAccessWord)); }

    void TearDown() override {
        TcpE2eTest::TearDown();
        const std::vector<std::string> secrets = {kE2eAccessWord, Hex(kE2eAccessWord)};
        const std::string strTrace = TraceText();
        for (const std::string& strSecret : secrets) {
            EXPECT_EQ(strTrace.find(strSecret), std::string::npos) << "the trace holds the access word";
            EXPECT_EQ(ReadText(ProfileFilePath()).find(strSecret), std::string::npos);
            for (const std::string& strLine : Lines()) {
                EXPECT_EQ(strLine.find(strSecret), std::string::npos) << strLine;
            }
        }
    }

    SimConfig UsbConfig(int nSystemType, const std::string& strVersion, SimFault eFault = SimFault::None) const {
        SimConfig config = SystemConfig(nSystemType, strVersion, eFault);
        config.eLink = SimLinkKind::Usb;
        config.strUsbEndpoint = (m_dir.Path() / "usb-device").string();
        config.strAccessWord = kE2eAccessWord;
        config.bPeerDiagnostics = std::getenv("USBDBG") != nullptr;
        return config;
    }

    void StartUsb(const SimConfig& config) {
        StartSystem(config);
        UseEndpoint(config.strUsbEndpoint);
    }

    JobResult RunUsbJob(int nSystemType, int nUpDownSelect, int nResetCheck = 0) {
        WriteProfileInt(kProfConnectionType, CONN_USB);
        WriteProfileInt(kProfSystemType, nSystemType);
        WriteProfileInt(kProfUpDownSelect, nUpDownSelect);
        WriteProfileInt(kProfDBRange, DBRANGE_WHOLE);
        WriteProfileInt(kProfDBSizeType, 0);
        g_nResetCheck.store(nResetCheck);
        const JobResult result = m_runner.Run(kLanJobLimitMs);
        EXPECT_TRUE(result.bFinished);
        EXPECT_EQ(result.nResultCode, 1);
        return result;
    }
};

struct UsbTransferCase {
    const char* szName;
    int nSystemType;
    const char* szVersion;
    int nUpDownSelect;
    uint32_t dwBlockSize;
    bool bFastPath;
};

void PrintTo(const UsbTransferCase& c, std::ostream* os) { *os << c.szName; }

class UsbTransferE2eTest : public UsbE2eTest, public ::testing::WithParamInterface<UsbTransferCase> {};

TEST_P(UsbTransferE2eTest, TheWholeDatabaseMoves) {
    const UsbTransferCase& c = GetParam();
    const bool bUpload = c.nUpDownSelect == 0;
    StartUsb(UsbConfig(c.nSystemType, c.szVersion));
    const Bytes image = RandomImage(c.dwBlockSize, 23);
    if (bUpload) {
        WriteUploadFile(c.szVersion, image);
    }

    const JobResult result = RunUsbJob(c.nSystemType, c.nUpDownSelect, 1);
    EXPECT_TRUE(result.bTransferSuccess);

    const SimSessionRecord record = EndedRecord();
    EXPECT_TRUE(record.bAccessWordOk);
    EXPECT_FALSE(record.bAccessWordElsewhere);
    ASSERT_EQ(record.dataSteps.size(), 1u);
    EXPECT_TRUE(record.dataSteps[0].bCompleted) << record.dataSteps[0].strOutcome;
    const uint32_t dwBase = m_pSim->BaseAddress();
    EXPECT_EQ(record.dataSteps[0].block, (SimBlock{dwBase, c.dwBlockSize}));
    ASSERT_TRUE(record.serviceEnd.has_value());
    EXPECT_EQ(record.serviceEnd->bRestartFlag, bUpload ? 1 : 0);
    EXPECT_EQ(record.eEnd, SimSessionEnd::ServiceEnd);

    const Bytes file = FileBytes();
    EXPECT_EQ(Flag1Of(file), kFlag1Whole);
    if (bUpload) {
        EXPECT_EQ(m_pSim->ReadImage(dwBase, c.dwBlockSize), image);
    } else {
        ASSERT_EQ(file.size(), DB_HEADER_SIZE + c.dwBlockSize);
        EXPECT_TRUE(Bytes(file.begin() + DB_HEADER_SIZE, file.end()) == m_pSim->ReadImage(dwBase, c.dwBlockSize));
    }
    EXPECT_TRUE(LinesInOrder({"Connecting to USB port.", "Connecting to USB port...Success", "..ENTER was send",
                              "..strings were received", "Accessing system...Success", "Nego_start was received",
                              "Negotiating...Success", "Sending data.", "Sending data...Success", "Finishing service.",
                              "Disconnecting USB Port.", "Disconnecting USB Port...Success"}));
    const std::string strFastLine = bUpload ? FormatText("USB_FASTDataSend : total send : %u bytes",
                                                         c.dwBlockSize + 6 * (c.dwBlockSize / 1024))
                                            : FormatText("USB_FASTDataReceive : total send : %u bytes", c.dwBlockSize);
    EXPECT_EQ(HasLine(strFastLine), c.bFastPath);
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, UsbTransferE2eTest,
    ::testing::Values(UsbTransferCase{"FastPathTkx70Upload", SYS_TKX70, kTkx70Version, 0, kTkx70Size, true},
                      UsbTransferCase{"FastPathTkx70Download", SYS_TKX70, kTkx70Version, 1, kTkx70Size, true},
                      UsbTransferCase{"ZmodemTkx900Upload", SYS_TKX900, kTkx900OldVersion, 0, kTkx900Size, false},
                      UsbTransferCase{"ZmodemTkx900Download", SYS_TKX900, kTkx900OldVersion, 1, kTkx900Size, false}),
    [](const ::testing::TestParamInfo<UsbTransferCase>& info) { return info.param.szName; });

struct UsbFaultCase {
    const char* szName;
    SimFault eFault;
    int nUpDownSelect;
    std::vector<std::string> lines;  // in this order, among the job's lines
    bool bSucceeds = false;
    // Exactly one of these lines: where the device's removal meets the job decides which.
    std::vector<std::string> oneOfLines = {};
    // The system's line loss is cued once the job shows this line (SimConfig::bLineLossOnCue).
    const char* szCueLine = nullptr;
    // Instead of a line loss, the cue writes this Connection Type into the profile.
    int nConnectionTypeOnCue = -1;
    // The system's record shows a data step that took and gave no byte.
    bool bNoByteMoves = false;
};

void PrintTo(const UsbFaultCase& c, std::ostream* os) { *os << c.szName; }

class UsbFaultE2eTest : public UsbE2eTest, public ::testing::WithParamInterface<UsbFaultCase> {};

const std::vector<std::string> kUsbEnd = {"Disconnecting USB Port.", "Disconnecting USB Port...Success"};

TEST_P(UsbFaultE2eTest, TheJobEndsWithItsLines) {
    const UsbFaultCase& c = GetParam();
    SimConfig config = UsbConfig(SYS_TKX70, kTkx70Version, c.eFault);
    if (c.eFault == SimFault::Silence) {
        config.eSilentStep = SimStep::Prompt;
    }
    const bool bLineLossOnCue = c.szCueLine != nullptr && c.nConnectionTypeOnCue < 0;
    config.bLineLossOnCue = bLineLossOnCue;
    StartUsb(config);
    if (c.nUpDownSelect == 0) {
        WriteUploadFile(kTkx70Version, RandomImage(kTkx70Size, 29));
    }
    std::function<bool()> cueDue;
    if (c.szCueLine != nullptr) {
        cueDue = [&] { return HasLine(c.szCueLine); };
    }
    const JobResult result = RunWithCue(
        cueDue,
        [&] {
            if (bLineLossOnCue) {
                m_pSim->CueLineLoss();
            } else {
                WriteProfileInt(kProfConnectionType, c.nConnectionTypeOnCue);
            }
        },
        [&] { return RunUsbJob(SYS_TKX70, c.nUpDownSelect); });
    EXPECT_EQ(result.bTransferSuccess, c.bSucceeds);
    EXPECT_TRUE(LinesInOrder(c.lines));
    if (!c.oneOfLines.empty()) {
        const std::vector<std::string> lines = Lines();
        long nFound = 0;
        for (const std::string& strLine : c.oneOfLines) {
            nFound += std::count(lines.begin(), lines.end(), strLine);
        }
        EXPECT_EQ(nFound, 1);
    }
    ExpectLastLines(kUsbEnd);
    if (bLineLossOnCue) {
        // The removal, not the receive's idle limit, ended the step, and it came where it was cued.
        const SimSessionRecord record = EndedRecord();
        ASSERT_EQ(record.dataSteps.size(), 1u);
        EXPECT_EQ(record.dataSteps[0].strOutcome, "the device was removed part-way");
        EXPECT_EQ(record.dataSteps[0].qwBytesToPc, kTkx70Size / 2);
    }
    if (c.bNoByteMoves) {
        const SimSessionRecord record = EndedRecord();
        ASSERT_EQ(record.dataSteps.size(), 1u);
        EXPECT_FALSE(record.dataSteps[0].bCompleted);
        EXPECT_EQ(record.dataSteps[0].qwBytesFromPc, 0u);
        EXPECT_EQ(record.dataSteps[0].qwBytesToPc, 0u);
    }
    if (c.nUpDownSelect == 1 && HasLine("Sending data...Fail")) {
        EXPECT_TRUE(HasLine("----------------- Success to reset Flag1 : e0"));
    }

    // The device (served again after a removal) opens on a fresh handle for the next job.
    if (c.eFault == SimFault::UsbRemovedAtAccess || c.eFault == SimFault::LineLostClose) {
        m_pSim.reset();
        m_frontEnd.ClearSessionDone();
        StartUsb(UsbConfig(SYS_TKX70, kTkx70Version));
        EXPECT_TRUE(RunUsbJob(SYS_TKX70, 1).bTransferSuccess);
        EXPECT_EQ(EndedRecord().eEnd, SimSessionEnd::ServiceEnd);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, UsbFaultE2eTest,
    ::testing::Values(
        UsbFaultCase{"NoPrompt", SimFault::Silence, 1,
                     {"..ENTER was send", "..ENTER was send", "..ENTER was send", " : Fail to receive characters",
                      "Accessing system...Fail"}},
        UsbFaultCase{"PromptSplitOverTwoFrames", SimFault::UsbSplitPrompt, 1,
                     {"..strings were received", "Accessing system...Success", "Negotiating...Success"},
                     true},
        UsbFaultCase{"NoNegoStart", SimFault::NoNegoStart, 1,
                     {"Accessing system...Success", ": Fail to receive NEGO_START", "Negotiating...Fail"}},
        UsbFaultCase{"LenLargerThanTheRead", SimFault::UsbLenTooLong, 1,
                     {"Nego_start was received", " : Password was confirmed", "Negotiating...Fail"}},
        UsbFaultCase{"RemovedDuringAccess", SimFault::UsbRemovedAtAccess, 1,
                     {"Connecting to USB port...Success", "..ENTER was send", "Accessing system...Fail"}},
        UsbFaultCase{"RemovedDuringNegotiation", SimFault::UsbRemovedAtNegotiation, 1,
                     {"Accessing system...Success", "Nego_start was received", "Negotiating...Fail"}},
        // The send sees the removal at its check before a frame, or as the frame's failed write.
        UsbFaultCase{"RemovedDuringFastUpload",
                     SimFault::LineLostClose,
                     0,
                     {"Sending data.", "Sending data...Fail"},
                     false,
                     {"USB Disconnected.................\n", "USB Disconnected or Write Error in USB_FASTSEND\n"}},
        // The device goes once the receive has begun, with half the block sent; the receive sees it
        // at its check before a read ("USB Disconnected...") or, silently, as a failed read.
        UsbFaultCase{"RemovedDuringFastDownload",
                     SimFault::LineLostClose,
                     1,
                     {"Sending data.", "-----Start USB_FASTDataReceive()", "Sending data...Fail"},
                     false,
                     {},
                     "-----Start USB_FASTDataReceive()"},
        UsbFaultCase{"ShortReadInDownload", SimFault::UsbShortRead, 1,
                     {"Sending data.", " [ERROR] ReadFromQ FAIL!! : PACKET LOSS (SIZE=512)\n", "Sending data...Fail"}},
        // The session reads the Connection Type only at the data step, where LAN moves nothing.
        UsbFaultCase{"NoLongerUsbAtTheDataStep",
                     SimFault::None,
                     0,
                     {"Sending data.", "The Connection Type is no longer USB: nothing was moved.", "Sending data...Fail",
                      "Finishing service."},
                     false,
                     {},
                     "Accessing system...Success",
                     CONN_TCP,
                     true}),
    [](const ::testing::TestParamInfo<UsbFaultCase>& info) { return info.param.szName; });

// ---- Upgrades ----------------------------------------------------------------------------------

constexpr size_t kImageSize = 48 * 1024;
constexpr int kSimTkx70 = 3;
constexpr int kSimTkx500 = 2;
constexpr int kUpgradeTkx70 = 3;
constexpr int kUpgradeTkx500 = 1;

class UsbUpgradeE2eTest : public UpgradeE2eTest {
protected:
    SimConfig UsbConfig(int nSimSystemType, SimFault eFault = SimFault::None) const {
        SimConfig config = SerialConfig(nSimSystemType);
        config.eLink = SimLinkKind::Usb;
        config.strUsbEndpoint = (m_dir.Path() / "usb-device").string();
        config.eFault = eFault;
        return config;
    }
    void StartUsb(const SimConfig& config) {
        StartSystem(config);
        UseEndpoint(config.strUsbEndpoint);
    }
};

void ExpectFlashed(const SimSessionRecord& record, const Bytes& image) {
    EXPECT_EQ(record.abUpgradeImage, image);
    ASSERT_EQ(record.checksumChecks.size(), 2u);
    EXPECT_EQ(record.checksumChecks[1].wSumAsked, SumOf(image));
    EXPECT_TRUE(record.checksumChecks[1].bAck);
    EXPECT_TRUE(record.bFlashUpAcked);
}

TEST_F(UsbUpgradeE2eTest, AnImageGoesByTheFastSendWithASetupPacketBeforeEachFrame) {
    StartUsb(UsbConfig(kSimTkx70));
    const Bytes image = WriteImage(kImageSize);
    const JobResult result = RunUpgrade(CONN_USB, kUpgradeTkx70);
    EXPECT_TRUE(result.bTransferSuccess);
    ExpectFlashed(EndedRecord(), image);
    EXPECT_EQ(m_pSim->UsbSetupPackets(), kImageSize / 1024);
    EXPECT_EQ(m_pSim->UsbUnannouncedFrames(), 0u);
    EXPECT_TRUE(LinesInOrder({".Connecting to system.(By USB)", "Connecting to system...Success",
                              "Accessing system...Success", "Negotiating...Success",
                              FormatText("USB_FASTDataSend : filesize : %zu bytes", kImageSize),
                              "Sending data...Success", "Requesting flash...Success"}));
    ExpectLastLines({"Disconnecting.", "Disconnecting...Success"});
}

TEST_F(UsbUpgradeE2eTest, AnOldTkx500TakesItsImageByZmodemOverTheDevice) {
    SimConfig config = UsbConfig(kSimTkx500);
    config.strVersion = kTkx500OldVersion;
    StartUsb(config);
    const Bytes image = WriteImage(kImageSize);
    const JobResult result = RunUpgrade(CONN_USB, kUpgradeTkx500);
    EXPECT_TRUE(result.bTransferSuccess);
    ExpectFlashed(EndedRecord(), image);
    EXPECT_TRUE(LinesInOrder({"START OF ZMODEM SENDING", "Sending data...Success", "Requesting flash...Success"}));
    EXPECT_EQ(m_pSim->UsbSetupPackets(), 0u);
}

TEST_F(UsbUpgradeE2eTest, RemovalDuringTheFastSendFailsTheUpgrade) {
    SimConfig config = UsbConfig(kSimTkx70, SimFault::LineLostClose);
    config.dwLineLostAfter = 16 * 1024;
    StartUsb(config);
    WriteImage(kImageSize);
    const JobResult result = RunUpgrade(CONN_USB, kUpgradeTkx70);
    EXPECT_FALSE(result.bTransferSuccess);
    const bool bCaughtByCheck = Count("RemoveOPKORU CHECK() : USB Disconnected.................\n") == 1;
    const bool bCaughtByWrite = Count("Write Error in USB_FASTDataSend\n") == 1;
    EXPECT_TRUE(bCaughtByCheck != bCaughtByWrite);
    EXPECT_TRUE(LinesInOrder({"Sending data.", "Sending data...Fail"}));
    EXPECT_EQ(EndedRecord().nFlashUpRequests, 0);
    ExpectLastLines({"Disconnecting.", "Disconnecting...Success"});
}

struct UsbUpgradeFaultCase {
    const char* szName;
    SimFault eFault;
    std::vector<std::string> lines;  // in this order, among the job's lines
    // The cue writes this Connection Type into the profile once the job shows the cue line.
    const char* szCueLine = nullptr;
    int nConnectionTypeOnCue = -1;
};

void PrintTo(const UsbUpgradeFaultCase& c, std::ostream* os) { *os << c.szName; }

class UsbUpgradeFaultE2eTest : public UsbUpgradeE2eTest, public ::testing::WithParamInterface<UsbUpgradeFaultCase> {};

TEST_P(UsbUpgradeFaultE2eTest, TheUpgradeEndsWithItsLines) {
    const UsbUpgradeFaultCase& c = GetParam();
    SimConfig config = UsbConfig(kSimTkx70, c.eFault);
    if (c.eFault == SimFault::Silence) {
        config.eSilentStep = SimStep::Prompt;
    }
    StartUsb(config);
    WriteImage(kImageSize);
    std::function<bool()> cueDue;
    if (c.szCueLine != nullptr) {
        cueDue = [&] { return Count(c.szCueLine) > 0; };
    }
    const JobResult result = RunWithCue(
        cueDue, [&] { WriteProfileInt(kProfConnectionType, c.nConnectionTypeOnCue); },
        [&] { return RunUpgrade(CONN_USB, kUpgradeTkx70); });
    EXPECT_FALSE(result.bTransferSuccess);
    EXPECT_TRUE(LinesInOrder(c.lines));
    EXPECT_EQ(EndedRecord().abUpgradeImage.size(), 0u) << "no image reached the system";
    ExpectLastLines({"Disconnecting.", "Disconnecting...Success"});
}

INSTANTIATE_TEST_SUITE_P(
    Faults, UsbUpgradeFaultE2eTest,
    ::testing::Values(
        UsbUpgradeFaultCase{"NoNegoStart", SimFault::NoNegoStart,
                            {"Accessing system...Success", ": Fail to receive NEGO_START", "Negotiating...Fail"}},
        // Each prompt wait ends at its first read that brings no frame; Enter goes three times in all.
        UsbUpgradeFaultCase{"NoPrompt", SimFault::Silence,
                            {"..ENTER was send", "..ENTER was send", "..ENTER was send", " : Fail to receive characters",
                             "Accessing system...Fail"}},
        UsbUpgradeFaultCase{"NoLongerUsbAtTheDataStep", SimFault::None,
                            {"Sending data.", "The Connection Type is no longer USB: nothing was sent.",
                             "Sending data...Fail"},
                            "Accessing system...Success", CONN_TCP}),
    [](const ::testing::TestParamInfo<UsbUpgradeFaultCase>& info) { return info.param.szName; });

}  // namespace
