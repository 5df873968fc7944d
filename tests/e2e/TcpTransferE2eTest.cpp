// Whole jobs that succeed over the LAN link against the simulated system: upload and download of
// the whole database by the fast path for two models (a TKX-70, which always has it, and a TKX-500
// whose version text gives it, with the LAN link's own DB Size Type 2), and by ZMODEM on the
// control connection for a TKX-500 whose version text has no fast path. Each checks what the
// system holds or the file received, the service end and the status lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "links/DbFileHeader.h"
#include "links/Numbering.h"
#include "tests/e2e/DataStepPauses.h"
#include "platform/Format.h"
#include "platform/ProfileKeys.h"
#include "tests/e2e/TcpE2eFixture.h"

namespace {

constexpr uint32_t kBase = 0x01000000;

struct LanTransferCase {
    const char* szName;
    int nSystemType;
    const char* szVersion;
    int nUpDownSelect;
    int nResetCheck;
    uint32_t dwBlockSize;
    int nDbSizeType;  // what the LAN negotiation writes for the version text
    bool bFastPath;
};

void PrintTo(const LanTransferCase& c, std::ostream* os) { *os << c.szName; }

class TcpTransferE2eTest : public TcpE2eTest, public ::testing::WithParamInterface<LanTransferCase> {};

TEST_P(TcpTransferE2eTest, TheWholeDatabaseMoves) {
    const LanTransferCase& c = GetParam();
    const bool bUpload = c.nUpDownSelect == 0;
    StartSystem(SystemConfig(c.nSystemType, c.szVersion));
    const Bytes image = RandomImage(c.dwBlockSize, 21);
    if (bUpload) {
        WriteUploadFile(c.szVersion, image);
    }

    const JobResult result = RunJob({c.nSystemType, c.nUpDownSelect, DBRANGE_WHOLE, c.nResetCheck});
    EXPECT_TRUE(result.bTransferSuccess);
    ExpectPausesAroundEachDataStep(m_frontEnd.Notifications(), m_clock.Pauses());
    EXPECT_EQ(ReadProfileInt(kProfDBSizeType), c.nDbSizeType);

    const SimSessionRecord record = EndedRecord();
    EXPECT_TRUE(record.bNegoStartSent);
    ASSERT_EQ(record.passwordChecks.size(), 1u);
    EXPECT_TRUE(record.passwordChecks[0].bAccepted);
    EXPECT_EQ(record.abServicesAccepted, std::vector<uint8_t>{bUpload ? SVC_UPLOAD : SVC_DOWNLOAD});
    ASSERT_EQ(record.dataSteps.size(), 1u);
    EXPECT_TRUE(record.dataSteps[0].bCompleted) << record.dataSteps[0].strOutcome;
    EXPECT_EQ(record.dataSteps[0].block, (SimBlock{kBase, c.dwBlockSize}));
    ASSERT_TRUE(record.serviceEnd.has_value());
    EXPECT_EQ(record.serviceEnd->bRestartFlag, bUpload ? c.nResetCheck : 0);
    EXPECT_EQ(record.eEnd, SimSessionEnd::ServiceEnd);

    const Bytes file = FileBytes();
    EXPECT_EQ(Flag1Of(file), kFlag1Whole);
    if (bUpload) {
        EXPECT_EQ(m_pSim->ReadImage(kBase, c.dwBlockSize), image);
        const uint64_t qwFromPc = record.dataSteps[0].qwBytesFromPc;
        if (c.bFastPath) {
            EXPECT_EQ(qwFromPc, c.dwBlockSize);
        } else {
            // ZMODEM frames and escapes the block: more than the block, but escaping at most doubles
            // a byte, so a block sent twice over shows.
            EXPECT_GT(qwFromPc, c.dwBlockSize);
            EXPECT_LT(qwFromPc, 2ull * c.dwBlockSize);
        }
    } else {
        ASSERT_EQ(file.size(), DB_HEADER_SIZE + c.dwBlockSize);
        EXPECT_TRUE(Bytes(file.begin() + DB_HEADER_SIZE, file.end()) == m_pSim->ReadImage(kBase, c.dwBlockSize));
        EXPECT_EQ(TextAt(file, kDbHeaderLayout.version.nOffset, 16), c.szVersion);
    }

    const std::string strBlockLine = FormatText("DB Address = 0x%X, DB Size = 0x%X", kBase, c.dwBlockSize);
    EXPECT_TRUE(LinesInOrder({"Creating Thread...Success", "IP : " + m_pSim->Address(), "In OnConnect..",
                              "Connecting to system...Success", "Nego_start was received", " : Password was confirmed",
                              " : Up/Download Service was confirmed", " : Got version [" + std::string(c.szVersion) + "]",
                              "Negotiating...Success", "Max Block Number : 1", "-------- Block Number : 1/1 -------",
                              strBlockLine, " : Ready to start", "Sending data.", "Sending data...Success",
                              "DB information confirming.", "----------------- Success to set Flag1 : e0",
                              "Send service end.", "Disconnecting.", "Disconnecting...Success",
                              "Erase up/downloading process.", "Erase up/downloading process...Success"}));
    EXPECT_TRUE(HasLine(bUpload && c.nResetCheck ? " WriteData[7]: 02 ff 10 02 12 01 03"
                                                 : FormatText(" WriteData[7]: 02 ff 10 02 %02x 00 03",
                                                              bUpload ? SVC_UPLOAD : SVC_DOWNLOAD)));
    // The fast path's own lines, or none of them.
    const std::string strFastLine = bUpload ? FormatText("TCP_FASTDataSend : total send : %u bytes", c.dwBlockSize)
                                            : FormatText("TCP_FASTDataReceive : total send : %u bytes", c.dwBlockSize);
    EXPECT_EQ(HasLine(strFastLine), c.bFastPath);
    EXPECT_EQ(HasLine("DATASocket ShutDown..."), c.bFastPath);
    EXPECT_TRUE(m_frontEnd.MessageBoxes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, TcpTransferE2eTest,
    ::testing::Values(
        LanTransferCase{"FastPathTkx70Upload", SYS_TKX70, "QV66P-A1.20", 0, 1, 0x80000, 0, true},
        LanTransferCase{"FastPathTkx70Download", SYS_TKX70, "QV66P-A1.20", 1, 0, 0x80000, 0, true},
        LanTransferCase{"FastPathTkx500Upload", SYS_TKX500, "QV90P-C18.0", 0, 0, 0xD0000, 2, true},
        LanTransferCase{"FastPathTkx500Download", SYS_TKX500, "QV90P-C18.0", 1, 0, 0xD0000, 2, true},
        LanTransferCase{"ZmodemTkx500Upload", SYS_TKX500, "QV90P-A1.20", 0, 1, 0x90000, 0, false},
        LanTransferCase{"ZmodemTkx500Download", SYS_TKX500, "QV90P-A1.20", 1, 0, 0x90000, 0, false}),
    [](const ::testing::TestParamInfo<LanTransferCase>& info) { return info.param.szName; });

}  // namespace
