// Whole jobs over a modem call, in real time: the simulated system behind a simulated AT modem on a
// pty of its own, the profile's modem list pointing at the pty, the call placed as the progress
// dialog places it (the dial on its own thread, hung up when the job has ended), then the serial
// session on the call. An upload and a download that succeed, a busy line, and a call whose carrier
// drops part-way through the data.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "links/DbFileHeader.h"
#include "links/Numbering.h"
#include "platform/ModemDevices.h"
#include "platform/Profile.h"
#include "platform/ProfileKeys.h"
#include "tests/e2e/SerialE2eFixture.h"
#include "tests/support/PollUntil.h"
#include "ui/logic/ModemStart.h"

namespace {

using namespace std::chrono_literals;

constexpr size_t kImageSize = 0x80000;  // TKX-70
constexpr uint32_t kBase = 0x01000000;
constexpr char kNumber[] = "0 5550123";

class ModemE2eTest : public SerialE2eTest {
protected:
    ~ModemE2eTest() override {
        WaitForModemHangUp();
        g_hModemComm.store(-1);
    }

    void StartModemSystem(SimModemAnswer eAnswer, SimFault eFault = SimFault::None) {
        SimConfig config = SystemConfig(SYS_TKX70);
        config.eLink = SimLinkKind::Modem;
        config.eModemAnswer = eAnswer;
        config.eFault = eFault;
        StartSystem(config);
        ASSERT_TRUE(GetProfile().WriteProfileString(kSectionModemDevices, "Modem1", "Simulated modem|" + m_pSim->Address()));
        ASSERT_TRUE(WriteProfileInt(kProfModem, 0));
        g_strDestination.Set(kNumber);
    }

    // The dial as the progress dialog runs it; true when the call stands.
    bool Dial() {
        std::atomic<bool> bDone{false};
        const CModemStart::Outcome outcome =
            m_start.Begin([] { return true; }, kNumber, [&bDone](bool) { bDone.store(true); });
        EXPECT_EQ(outcome, CModemStart::Outcome::Dialing);
        EXPECT_TRUE(PollUntil([&] { return bDone.load(); }, 70s));
        return m_start.Finish();
    }

    // The job on the call, and the hang-up at its end.
    JobResult RunModemJob(int nUpDownSelect) {
        if (!Dial()) {
            ADD_FAILURE() << "the call did not come about";
            return JobResult{};
        }
        const JobResult result = RunJob({SYS_TKX70, nUpDownSelect, DBRANGE_WHOLE, 0, CONN_MODEM});
        m_start.HangUp();
        EXPECT_EQ(g_hModemComm.load(), -1);
        return result;
    }

    // What the "File Transferring" window showed as the protocol.
    std::string ProtocolText() const {
        std::string strText;
        for (const FrontEndNotification& notification : m_frontEnd.Notifications()) {
            if (notification.kind == NotificationKind::TransferText && notification.field == TransferField::Protocol) {
                strText = notification.strText;
            }
        }
        return strText;
    }

    CModemStart m_start{std::make_shared<CModem>()};
};

TEST_F(ModemE2eTest, AnUploadOverAModemCall) {
    StartModemSystem(SimModemAnswer::Connect);
    const Bytes image = RandomImage(kImageSize, 21);
    WriteUploadFile("QV66P-A1.20", image);

    const JobResult result = RunModemJob(0);
    EXPECT_TRUE(result.bTransferSuccess);
    const SimSessionRecord record = EndedRecord();
    EXPECT_TRUE(record.bAccessWordOk);
    ASSERT_EQ(record.passwordChecks.size(), 1u);
    EXPECT_TRUE(record.passwordChecks[0].bAccepted);
    EXPECT_EQ(record.abServicesAccepted, std::vector<uint8_t>{SVC_UPLOAD});
    ASSERT_EQ(record.dataSteps.size(), 1u);
    EXPECT_TRUE(record.dataSteps[0].bCompleted) << record.dataSteps[0].strOutcome;
    EXPECT_EQ(m_pSim->ReadImage(kBase, kImageSize), image);
    EXPECT_TRUE(LinesInOrder({"Connecting via MODEM", "The call state : dialing", "The call is connected",
                              "Connecting via MODEM...SUCCESS", "..strings were received", "Accessing system...Success",
                              "Negotiating...Success", "Sending data...Success", "Finishing service."}));
    // The system spoke first on the call: no Enter went before the prompt.
    EXPECT_FALSE(HasLine("..ENTER was send"));
    EXPECT_EQ(ProtocolText(), "DB Uploading through MODEM");
}

TEST_F(ModemE2eTest, ADownloadOverAModemCall) {
    StartModemSystem(SimModemAnswer::Connect);
    const JobResult result = RunModemJob(1);
    EXPECT_TRUE(result.bTransferSuccess);
    const SimSessionRecord record = EndedRecord();
    EXPECT_EQ(record.abServicesAccepted, std::vector<uint8_t>{SVC_DOWNLOAD});
    const Bytes file = FileBytes();
    ASSERT_EQ(file.size(), DB_HEADER_SIZE + kImageSize);
    EXPECT_EQ(Bytes(file.begin() + DB_HEADER_SIZE, file.end()), m_pSim->ReadImage(kBase, kImageSize));
    EXPECT_TRUE(LinesInOrder({"Connecting via MODEM...SUCCESS", "Sending data...Success", "Finishing service."}));
    EXPECT_EQ(ProtocolText(), "DB downloading through MODEM");
}

TEST_F(ModemE2eTest, ABusyLineEndsTheDialAtOnce) {
    StartModemSystem(SimModemAnswer::Busy);
    const auto tStart = std::chrono::steady_clock::now();
    EXPECT_FALSE(Dial());
    EXPECT_LT(std::chrono::steady_clock::now() - tStart, 15s);
    EXPECT_TRUE(LinesInOrder({"Connecting via MODEM", "The call state : dialing", "The line is busy",
                              "Connecting via MODEM...FAIL"}));
    EXPECT_EQ(g_hModemComm.load(), -1);
    EXPECT_TRUE(m_pSim->EndedSessions().empty());
}

TEST_F(ModemE2eTest, TheCarrierDropsDuringTheData) {
    StartModemSystem(SimModemAnswer::Connect, SimFault::LineLostClose);
    WriteUploadFile("QV66P-A1.20", RandomImage(kImageSize, 23));
    const JobResult result = RunModemJob(0);
    EXPECT_FALSE(result.bTransferSuccess);
    EXPECT_TRUE(LinesInOrder({"Connecting via MODEM...SUCCESS", "Negotiating...Success", "The call is disonnected",
                              "Sending data...Fail"}));
    EXPECT_FALSE(HasLine("Finishing service."));
    EXPECT_NE(TraceText().find("  Disconnected"), std::string::npos);
}

}  // namespace
