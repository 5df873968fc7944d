// Whole jobs that fail over the serial link against the simulated system: wrong password, refused
// service, another model, every file-check mismatch, silence at each step, and the line lost in the
// middle of a transfer. Each job ends with its lines, the session returns 1, g_bTransferSuccess is
// 0, the service end goes out only after a data step, and a download's file lacks the range's bits.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "links/Numbering.h"
#include "platform/FrontEnd.h"
#include "tests/e2e/SerialE2eFixture.h"

namespace {

constexpr size_t kImageSize = 0x80000;
const std::vector<std::string> kDisconnect = {"Disconnecting Serial Port.", "Disconnecting Serial Port...Success"};

std::vector<std::string> Then(std::vector<std::string> lines, const std::vector<std::string>& more) {
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

struct FailureCase {
    const char* szName;
    int nSystemType = SYS_TKX70;
    SimFault eFault = SimFault::None;
    SimStep eSilentStep = SimStep::Access;
    const char* szSystemVersion = nullptr;  // nullptr: the model's own
    int nUpDownSelect = 0;
    const char* szFileVersion = nullptr;  // an upload's file; nullptr: the system's text
    const char* szBox = nullptr;          // the message box the user is shown
    std::vector<std::string> tail{};      // the job's last status lines
    std::vector<std::string> inOrder{};   // lines before them, in this order
    bool bServiceEnd = false;             // SERVICE_END_INF reaches the system (always with flag 0)
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.szName; }

class SerialFailureE2eTest : public SerialE2eTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SerialFailureE2eTest, TheJobEndsWithItsLinesAndFails) {
    const FailureCase& c = GetParam();
    SimConfig config = SystemConfig(c.nSystemType);
    config.eFault = c.eFault;
    config.eSilentStep = c.eSilentStep;
    if (c.szSystemVersion != nullptr) {
        config.strVersion = c.szSystemVersion;
    }
    StartSystem(config);
    if (c.nUpDownSelect == 0) {
        WriteUploadFile(c.szFileVersion != nullptr ? c.szFileVersion : SimVersionText(config),
                        RandomImage(kImageSize, 5));
    }

    // The restart box is ticked: a failed upload still never asks for a restart.
    const JobResult result = RunJob({c.nSystemType, c.nUpDownSelect, DBRANGE_WHOLE, 1});
    EXPECT_FALSE(result.bTransferSuccess);
    ExpectLastLines(c.tail);
    EXPECT_TRUE(LinesInOrder(c.inOrder));

    const std::vector<MessageBoxRequest> boxes = m_frontEnd.MessageBoxes();
    if (c.szBox != nullptr) {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].strText, c.szBox);
        EXPECT_EQ(boxes[0].nStyle, static_cast<unsigned>(MB_OK | MB_ICONHAND));
    } else {
        EXPECT_TRUE(boxes.empty());
    }

    const SimSessionRecord record = EndedRecord();
    EXPECT_EQ(record.serviceEnd.has_value(), c.bServiceEnd);
    if (record.serviceEnd) {
        EXPECT_EQ(record.serviceEnd->bRestartFlag, 0);
    }
    if (c.nUpDownSelect == 1 && std::filesystem::exists(DbFile())) {
        EXPECT_EQ(Flag1Of(FileBytes()) & kFlag1Whole, 0) << "the failed download's file claims the range";
    }
    if (c.nUpDownSelect == 0) {
        EXPECT_TRUE(record.dataSteps.empty() || !record.dataSteps[0].bCompleted);
    }
}

// The lines with which a mismatch ends the negotiation.
std::vector<std::string> RefusedFile(const char* szSystemVersion) {
    return Then({" : Got version [" + std::string(szSystemVersion) + "]", "Selected DB file has valid header...",
                 "Negotiating...Fail"},
                kDisconnect);
}

const FailureCase kRefusals[] = {
    {.szName = "WrongPassword",
     .eFault = SimFault::WrongPassword,
     .tail = Then({" : Password-confirming fail!", "Negotiating...Fail"}, kDisconnect)},
    {.szName = "RefusedService",
     .eFault = SimFault::RefuseService,
     .nUpDownSelect = 1,
     .tail = Then({" : Service-confirming fail!", "Negotiating...Fail"}, kDisconnect)},
    {.szName = "AnotherModel",
     .eFault = SimFault::ForeignVersion,
     .szBox = "This is not TKX-70 system. Select the proper system again",
     .tail = Then({" : Got version [QV30P-A1.20]", "Negotiating...Fail"}, kDisconnect)},
    {.szName = "FileForTheOtherEdition",
     .nSystemType = SYS_TKX500,
     .szSystemVersion = "QV91P-A1.20",
     .szFileVersion = "QV90P-A1.20",
     .szBox = "You're not allowed to upload QV50P file to QV51P system",
     .tail = RefusedFile("QV91P-A1.20")},
    {.szName = "OfficeFileOnAHotelTkx900",
     .nSystemType = SYS_TKX900,
     .szSystemVersion = "QV80P-A1.20",
     .szFileVersion = "QV30P-A1.20",
     .szBox = "This is TKX-900 Hotel system. Select the Hotel file again",
     .tail = RefusedFile("QV80P-A1.20")},
    {.szName = "HotelFileOnAnOfficeTkx900",
     .nSystemType = SYS_TKX900,
     .szSystemVersion = "QV30P-A1.20",
     .szFileVersion = "QV80P-A1.20",
     .szBox = "This is TKX-900 Office system. Select the Office file again",
     .tail = RefusedFile("QV30P-A1.20")},
    {.szName = "OtherModelsFileOnATkx900",
     .nSystemType = SYS_TKX900,
     .szFileVersion = "QV66P-A1.20",
     .szBox = "This is not the DB File of TKX-900 ",
     .tail = RefusedFile("QV30P-A1.20")},
    {.szName = "OtherEditionsFileOnATkx900Exp",
     .nSystemType = SYS_TKX900EXP,
     .szFileVersion = "QV62P-A1.20",
     .szBox = "This is not the DB File of TKX-900 Exp ",
     .tail = RefusedFile("QV60P-A1.20")},
    {.szName = "OtherModelsFileOnATkx500",
     .nSystemType = SYS_TKX500,
     .szFileVersion = "QV66P-A1.20",
     .szBox = "This is not the DB File of TKX-500 ",
     .tail = RefusedFile("QV90P-A1.20")},
    {.szName = "OfficeFileOnAHotelTkx500",
     .nSystemType = SYS_TKX500,
     .szSystemVersion = "QV92P-A1.20",
     .szFileVersion = "QV90P-A1.20",
     .szBox = "This is Hotel system. Select the Hotel file again",
     .tail = RefusedFile("QV92P-A1.20")},
    {.szName = "HotelFileOnAnOfficeTkx500",
     .nSystemType = SYS_TKX500,
     .szFileVersion = "QV92P-A1.20",
     .szBox = "This is Office system. Select the Office file again",
     .tail = RefusedFile("QV90P-A1.20")},
    {.szName = "OtherModelsFileOnATkx70",
     .szFileVersion = "QV84P-A1.20",
     .szBox = "This is not the DB File of TKX-70 ",
     .tail = RefusedFile("QV66P-A1.20")},
    {.szName = "OtherModelsFileOnAnOpalKoru",
     .nSystemType = SYS_OPALKORU,
     .szFileVersion = "QV66P-A1.20",
     .szBox = "This is not the DB File of OPAL KORU ",
     .tail = RefusedFile("QV84P-A1.20")},
    {.szName = "OtherModelsFileOnATkx80",
     .nSystemType = SYS_TKX80,
     .szFileVersion = "QV84P-A1.20",
     .szBox = "This is not the DB File of TKX-80 ",
     .tail = RefusedFile("QV88P-A1.20")},
    {.szName = "OtherModelsFileOnAnOpalKoruIp",
     .nSystemType = SYS_OPALKORUIP,
     .szFileVersion = "QV66P-A1.20",
     .szBox = "This is not the DB File of OPAL KORU IP ",
     .tail = RefusedFile("QV68P-A1.20")},
};

INSTANTIATE_TEST_SUITE_P(Refusals, SerialFailureE2eTest, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.szName; });

const FailureCase kLosses[] = {
    {.szName = "SilentPrompt",
     .eFault = SimFault::Silence,
     .eSilentStep = SimStep::Prompt,
     .tail = Then({" : Fail to receive characters", "Accessing system...Fail"}, kDisconnect)},
    {.szName = "SilentAfterThePrompt",
     .eFault = SimFault::Silence,
     .eSilentStep = SimStep::Password,
     .nUpDownSelect = 1,
     .tail = Then({".", "Negotiating...Fail"}, kDisconnect),
     .inOrder = {"Nego_start was received", "..Password is being confirmed", "..Password is being confirmed",
                 "..Password is being confirmed"}},
    {.szName = "SilentAtTheBlock",
     .eFault = SimFault::Silence,
     .eSilentStep = SimStep::Database,
     .nUpDownSelect = 1,
     .tail = Then({".", "DB confirming...Fail"}, kDisconnect),
     .inOrder = {"Success to make DB header file", ".Send DB start address and size",
                 ".Send DB start address and size", ".Send DB start address and size"}},
    {.szName = "LineLostInADownload",
     .eFault = SimFault::LineLostClose,
     .nUpDownSelect = 1,
     .tail = Then({"Sending data...Fail", "----------------- Success to reset Flag1 : e0", "Finishing service."},
                  kDisconnect)},
    {.szName = "LineLostInAnUpload",
     .eFault = SimFault::LineLostClose,
     .tail = Then({"Sending data...Fail", "Finishing service."}, kDisconnect)},
    {.szName = "PeerLostInAnUpload",
     .eFault = SimFault::LineLostKillPeer,
     .tail = Then({"Sending data...Fail", "Finishing service.", "WriteData[7]: 02 ff 10 02 12 00 03"}, kDisconnect),
     .bServiceEnd = true},
    {.szName = "PeerLostInADownload",
     .eFault = SimFault::LineLostKillPeer,
     .nUpDownSelect = 1,
     .tail = Then({"Sending data...Fail", "----------------- Success to reset Flag1 : e0", "Finishing service.",
                   "WriteData[7]: 02 ff 10 02 13 00 03"},
                  kDisconnect),
     .bServiceEnd = true},
};

INSTANTIATE_TEST_SUITE_P(Losses, SerialFailureE2eTest, ::testing::ValuesIn(kLosses),
                         [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.szName; });

}  // namespace
