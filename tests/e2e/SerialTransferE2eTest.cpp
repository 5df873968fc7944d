// Whole jobs that succeed over the serial link against the simulated system: uploads of the whole
// database for two 512 KiB models with and without the restart box, downloads of the whole database
// and of the LCR range, and a download through a line that adds noise, splits frames or echoes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "links/DbFileHeader.h"
#include "links/Numbering.h"
#include "tests/e2e/DataStepPauses.h"
#include "tests/e2e/SerialE2eFixture.h"

namespace {

constexpr size_t kImageSize = 0x80000;  // TKX-70 and OPAL KORU
constexpr uint32_t kBase = 0x01000000;

struct UploadCase {
    const char* szName;
    int nSystemType;
    const char* szVersion;
    int nResetCheck;
};

void PrintTo(const UploadCase& c, std::ostream* os) { *os << c.szName; }

class SerialUploadE2eTest : public SerialE2eTest, public ::testing::WithParamInterface<UploadCase> {};

TEST_P(SerialUploadE2eTest, TheWholeDatabaseReachesTheSystem) {
    const UploadCase& c = GetParam();
    StartSystem(SystemConfig(c.nSystemType));
    const Bytes image = RandomImage(kImageSize, 11);
    WriteUploadFile(c.szVersion, image);

    const JobResult result = RunJob({c.nSystemType, 0, DBRANGE_WHOLE, c.nResetCheck});
    EXPECT_TRUE(result.bTransferSuccess);
    ExpectPausesAroundEachDataStep(m_frontEnd.Notifications(), m_clock.Pauses());

    const SimSessionRecord record = EndedRecord();
    EXPECT_TRUE(record.bAccessWordOk);
    ASSERT_EQ(record.passwordChecks.size(), 1u);
    EXPECT_TRUE(record.passwordChecks[0].bAccepted);
    EXPECT_EQ(record.abServicesAccepted, std::vector<uint8_t>{SVC_UPLOAD});
    ASSERT_EQ(record.dataSteps.size(), 1u);
    EXPECT_TRUE(record.dataSteps[0].bCompleted) << record.dataSteps[0].strOutcome;
    EXPECT_EQ(record.dataSteps[0].block, (SimBlock{kBase, static_cast<uint32_t>(kImageSize)}));
    ASSERT_TRUE(record.serviceEnd.has_value());
    EXPECT_EQ(record.serviceEnd->bService, SVC_UPLOAD);
    EXPECT_EQ(record.serviceEnd->bRestartFlag, c.nResetCheck);
    EXPECT_EQ(record.eEnd, SimSessionEnd::ServiceEnd);
    EXPECT_EQ(m_pSim->ReadImage(kBase, kImageSize), image);

    EXPECT_TRUE(LinesInOrder({"Connecting to Serial port...Success", "..ENTER was send", "..strings were received",
                              "Accessing system...Success", "Nego_start was received", " : Password was confirmed",
                              " : Up/down Service was confirmed", " : Got version [" + std::string(c.szVersion) + "]",
                              "Selected DB file has valid header...", "Negotiating...Success",
                              "-------- Block Number : 1/1 -------", " : Ready to start", "Sending data...Success",
                              "DB confirming.", "----------------- Success to set Flag1 : e0"}));
    ExpectLastLines({"Finishing service.", c.nResetCheck ? "WriteData[7]: 02 ff 10 02 12 01 03" : "WriteData[7]: 02 ff 10 02 12 00 03",
                     "Disconnecting Serial Port.", "Disconnecting Serial Port...Success"});
    const std::string strTrace = TraceText();
    EXPECT_NE(strTrace.find("Created Serial Watch Thread ID : "), std::string::npos);
    EXPECT_NE(strTrace.find("Closing Serial Watch Thread"), std::string::npos);
    EXPECT_NE(strTrace.find("ReadData["), std::string::npos);
    // The file still holds its image, and now the range's bits.
    const Bytes file = FileBytes();
    EXPECT_EQ(Flag1Of(file), kFlag1Whole);
    EXPECT_EQ(Bytes(file.begin() + DB_HEADER_SIZE, file.end()), image);
}

INSTANTIATE_TEST_SUITE_P(Models, SerialUploadE2eTest,
                         ::testing::Values(UploadCase{"Tkx70WithRestart", SYS_TKX70, "QV66P-A1.20", 1},
                                           UploadCase{"Tkx70WithoutRestart", SYS_TKX70, "QV66P-A1.20", 0},
                                           UploadCase{"OpalKoruWithRestart", SYS_OPALKORU, "QV84P-A1.20", 1},
                                           UploadCase{"OpalKoruWithoutRestart", SYS_OPALKORU, "QV84P-A1.20", 0}),
                         [](const ::testing::TestParamInfo<UploadCase>& info) { return info.param.szName; });

struct DownloadCase {
    const char* szName;
    int nSystemType;
    int nDbRange;
    uint8_t byFlag1;
    SimFault eFault;
};

void PrintTo(const DownloadCase& c, std::ostream* os) { *os << c.szName; }

class SerialDownloadE2eTest : public SerialE2eTest, public ::testing::WithParamInterface<DownloadCase> {};

TEST_P(SerialDownloadE2eTest, TheFileGetsTheSystemsHeaderAndImage) {
    const DownloadCase& c = GetParam();
    SimConfig config = SystemConfig(c.nSystemType);
    config.eFault = c.eFault;
    StartSystem(config);
    // An older, longer file is replaced.
    WriteUploadFile("old", RandomImage(kImageSize + 1000, 3));

    // The restart box counts for uploads only.
    const JobResult result = RunJob({c.nSystemType, 1, c.nDbRange, 1});
    EXPECT_TRUE(result.bTransferSuccess);
    ExpectPausesAroundEachDataStep(m_frontEnd.Notifications(), m_clock.Pauses());

    const SimSessionRecord record = EndedRecord();
    ASSERT_EQ(record.dataSteps.size(), 1u);
    EXPECT_TRUE(record.dataSteps[0].bCompleted) << record.dataSteps[0].strOutcome;
    ASSERT_TRUE(record.serviceEnd.has_value());
    EXPECT_EQ(record.serviceEnd->bService, SVC_DOWNLOAD);
    EXPECT_EQ(record.serviceEnd->bRestartFlag, 0);

    const Bytes file = FileBytes();
    ASSERT_EQ(file.size(), DB_HEADER_SIZE + kImageSize);
    EXPECT_EQ(TextAt(file, 0, 16), kDbProductText);
    EXPECT_EQ(TextAt(file, 16, 16), SimVersionText(config));
    EXPECT_EQ(Flag1Of(file), c.byFlag1);
    EXPECT_EQ(Bytes(file.begin() + DB_HEADER_SIZE, file.end()), m_pSim->ReadImage(kBase, kImageSize));
    EXPECT_TRUE(LinesInOrder({"Success to make DB header file", "Negotiating...Success", "Sending data...Success"}));
    ExpectLastLines({"Finishing service.", "WriteData[7]: 02 ff 10 02 13 00 03", "Disconnecting Serial Port.",
                     "Disconnecting Serial Port...Success"});
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, SerialDownloadE2eTest,
    ::testing::Values(DownloadCase{"Tkx70Whole", SYS_TKX70, DBRANGE_WHOLE, kFlag1Whole, SimFault::None},
                      DownloadCase{"OpalKoruLcr", SYS_OPALKORU, DBRANGE_LCR, kFlag1Lcr, SimFault::None},
                      DownloadCase{"Tkx70WholeThroughNoise", SYS_TKX70, DBRANGE_WHOLE, kFlag1Whole, SimFault::Garbage},
                      DownloadCase{"Tkx70WholeSplitIntoBytes", SYS_TKX70, DBRANGE_WHOLE, kFlag1Whole,
                                   SimFault::SplitBytes},
                      DownloadCase{"Tkx70WholeFromAnEchoingSystem", SYS_TKX70, DBRANGE_WHOLE, kFlag1Whole,
                                   SimFault::Echo}),
    [](const ::testing::TestParamInfo<DownloadCase>& info) { return info.param.szName; });

}  // namespace
