// Uploads from a ".usr" file that ends inside its block, against the simulated system, on every
// path the database goes by: ZMODEM over the serial line and over the LAN control connection, the
// LAN fast path and the USB fast path. The system must never take part of a database: the data step
// fails before a byte of the block goes out, the system's image stays as it was, and the job ends
// with the data step's failure lines and a service end that asks for no restart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "links/AccessWord.h"
#include "links/Numbering.h"
#include "platform/Format.h"
#include "platform/Profile.h"
#include "platform/ProfileKeys.h"
#include "tests/e2e/SerialE2eFixture.h"
#include "tests/e2e/TcpE2eFixture.h"

namespace {

// What a ZMODEM sender may still send when it gives up before the data: its cancel, two ZCAN
// sequences of five CAN bytes and ten more CAN bytes. A fast path sends nothing at all.
constexpr uint64_t kCancelBytes = 2 * 5 + 10;

enum class Path { SerialZmodem, LanZmodem, LanFast, UsbFast };

struct ShortFileCase {
    const char* szName;
    Path ePath;
    int nSystemType;
    const char* szVersion;
    uint32_t dwBlockSize;
    uint32_t dwBytesInFile;  // how much of the block the file holds
};

void PrintTo(const ShortFileCase& c, std::ostream* os) { *os << c.szName; }

bool IsFast(Path ePath) { return ePath == Path::LanFast || ePath == Path::UsbFast; }

// The checks every path shares, on the record and the lines of the failed job.
void ExpectNothingOfTheBlockWent(const ShortFileCase& c, const SimSessionRecord& record, const Bytes& imageBefore,
                                 const Bytes& imageAfter, const std::string& strTrace) {
    ASSERT_EQ(record.dataSteps.size(), 1u);
    EXPECT_FALSE(record.dataSteps[0].bCompleted) << record.dataSteps[0].strOutcome;
    EXPECT_LE(record.dataSteps[0].qwBytesFromPc, IsFast(c.ePath) ? 0 : kCancelBytes)
        << record.dataSteps[0].strOutcome;
    EXPECT_TRUE(imageAfter == imageBefore) << "the system's image changed";
    ASSERT_TRUE(record.serviceEnd.has_value());
    EXPECT_EQ(record.serviceEnd->bRestartFlag, 0);
    EXPECT_EQ(record.eEnd, SimSessionEnd::ServiceEnd);
    EXPECT_NE(strTrace.find(FormatText("  The file holds %u of the block's %u bytes...", c.dwBytesInFile,
                                       c.dwBlockSize)),
              std::string::npos);
}

class SerialShortFileE2eTest : public SerialE2eTest, public ::testing::WithParamInterface<ShortFileCase> {};

TEST_P(SerialShortFileE2eTest, NothingOfTheBlockGoesOut) {
    const ShortFileCase& c = GetParam();
    StartSystem(SystemConfig(c.nSystemType));
    const uint32_t dwBase = m_pSim->BaseAddress();
    const Bytes imageBefore = m_pSim->ReadImage(dwBase, c.dwBlockSize);
    WriteUploadFile(c.szVersion, RandomImage(c.dwBytesInFile, 31));

    const JobResult result = RunJob({c.nSystemType, 0, DBRANGE_WHOLE, 1});
    EXPECT_FALSE(result.bTransferSuccess);

    ExpectNothingOfTheBlockWent(c, EndedRecord(), imageBefore, m_pSim->ReadImage(dwBase, c.dwBlockSize), TraceText());
    EXPECT_TRUE(
        LinesInOrder({"Negotiating...Success", " : Ready to start", "Sending data...Fail", "Finishing service."}));
    EXPECT_FALSE(HasLine("Sending data...Success"));
    ExpectLastLines({"Finishing service.", "WriteData[7]: 02 ff 10 02 12 00 03", "Disconnecting Serial Port.",
                     "Disconnecting Serial Port...Success"});
}

INSTANTIATE_TEST_SUITE_P(
    Files, SerialShortFileE2eTest,
    ::testing::Values(ShortFileCase{"HalfTheBlock", Path::SerialZmodem, SYS_TKX70, "QV66P-A1.20", 0x80000, 0x40000},
                      ShortFileCase{"OneByteShort", Path::SerialZmodem, SYS_TKX70, "QV66P-A1.20", 0x80000, 0x7FFFF}),
    [](const ::testing::TestParamInfo<ShortFileCase>& info) { return info.param.szName; });

class LanUsbShortFileE2eTest : public TcpE2eTest, public ::testing::WithParamInterface<ShortFileCase> {};

TEST_P(LanUsbShortFileE2eTest, NothingOfTheBlockGoesOut) {
    const ShortFileCase& c = GetParam();
    const bool bUsb = c.ePath == Path::UsbFast;
    SimConfig config = SystemConfig(c.nSystemType, c.szVersion);
    if (bUsb) {
        ASSERT_TRUE(StoreAccessWord(kE2eAccessWord));
        config.eLink = SimLinkKind::Usb;
        config.strUsbEndpoint = (m_dir.Path() / "usb-device").string();
        config.strAccessWord = kE2eAccessWord;
    }
    StartSystem(config);
    if (bUsb) {
        ASSERT_TRUE(GetProfile().WriteProfileString("USBConfiguration", "Endpoint", config.strUsbEndpoint));
    }
    const uint32_t dwBase = m_pSim->BaseAddress();
    const Bytes imageBefore = m_pSim->ReadImage(dwBase, c.dwBlockSize);
    WriteUploadFile(c.szVersion, RandomImage(c.dwBytesInFile, 37));

    if (bUsb) {
        WriteProfileInt(kProfConnectionType, CONN_USB);
        WriteProfileInt(kProfSystemType, c.nSystemType);
        WriteProfileInt(kProfUpDownSelect, 0);
        WriteProfileInt(kProfDBRange, DBRANGE_WHOLE);
        WriteProfileInt(kProfDBSizeType, 0);
        g_nResetCheck.store(1);
        const JobResult result = m_runner.Run(kLanJobLimitMs);
        EXPECT_TRUE(result.bFinished);
        EXPECT_FALSE(result.bTransferSuccess);
    } else {
        EXPECT_FALSE(RunJob({c.nSystemType, 0, DBRANGE_WHOLE, 1}).bTransferSuccess);
    }

    ExpectNothingOfTheBlockWent(c, EndedRecord(), imageBefore, m_pSim->ReadImage(dwBase, c.dwBlockSize), TraceText());
    EXPECT_TRUE(LinesInOrder({"Negotiating...Success", " : Ready to start", "Sending data.", "Sending data...Fail"}));
    EXPECT_FALSE(HasLine("Sending data...Success"));
    // A fast path never started: its own lines are missing.
    EXPECT_FALSE(HasLine("DATASocket ShutDown..."));
    for (const std::string& strLine : Lines()) {
        EXPECT_FALSE(strLine.starts_with("TCP_FASTDataSend : total send") || strLine.starts_with("USB_FASTDataSend"))
            << strLine;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, LanUsbShortFileE2eTest,
    ::testing::Values(
        ShortFileCase{"LanZmodemHalfTheBlock", Path::LanZmodem, SYS_TKX500, "QV90P-A1.20", 0x90000, 0x48000},
        ShortFileCase{"LanFastPathHalfTheBlock", Path::LanFast, SYS_TKX70, "QV66P-A1.20", 0x80000, 0x40000},
        ShortFileCase{"LanFastPathOneByteShort", Path::LanFast, SYS_TKX70, "QV66P-A1.20", 0x80000, 0x7FFFF},
        ShortFileCase{"UsbFastPathHalfTheBlock", Path::UsbFast, SYS_TKX70, "QV66P-A1.20", 0x80000, 0x40000}),
    [](const ::testing::TestParamInfo<ShortFileCase>& info) { return info.param.szName; });

}  // namespace
