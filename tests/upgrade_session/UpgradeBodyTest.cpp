// The upgrade's negotiation, verification, restarts and flash-up against a scripted system on a
// serial line (the image send itself stands in as a counted call): what the PC sends byte for
// byte, the lines it logs, and when the job counts as a success.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "links/Frames.h"
#include "links/JobState.h"
#include "links/Numbering.h"
#include "platform/FrontEnd.h"
#include "platform/ProfileKeys.h"
#include "platform/ToolTraits.h"
#include "tests/links/SerialTestSupport.h"
#include "upgrade/session/UpgradeJobState.h"
#include "upgrade/session/UpgradeNegotiation.h"
#include "upgrade/session/UpgradeSteps.h"

namespace {

const std::string kTkx70Version = "QV66P-A1.20";
constexpr uint16_t kSum = 0x2AD4;

const Bytes kChecksumAck = SystemFrame(SVC_UPGRADE, TYPE_CHECKSUM_ACK, {0x11});
const Bytes kChecksumNack = SystemFrame(SVC_UPGRADE, TYPE_CHECKSUM_NACK, {0x11});
const Bytes kRestartAck = SystemFrame(SVC_UPGRADE, TYPE_RESTART_ACK, {0x10});
const Bytes kFlashUpAck = SystemFrame(SVC_UPGRADE, TYPE_FLASH_UP_ACK);

const Bytes kImageChecksumInf = {0x02, 0x11, 0x10, 0x03, 0x11, 0x2A, 0xD4, 0x03};
const Bytes kBootChecksumInf = {0x02, 0x11, 0x10, 0x03, 0x10, 0x00, 0x00, 0x03};
const Bytes kRestartReq = {0x02, 0x11, 0x13, 0x01, 0x10, 0x03};
const Bytes kFlashUpReq = {0x02, 0x11, 0x18, 0x03};

class UpgradeBodyTest : public SerialLinkFixture {
protected:
    void SetUp() override {
        SerialLinkFixture::SetUp();
        g_abSendBuffer.Reset(kUpgradeToolTraits.nSendBufferSize);
        g_abRecvBuffer.Reset(kUpgradeToolTraits.nRecvBufferSize);
        WriteProfileInt(kProfSystemType, 3);  // TKX-70 in the upgrade tool's numbering
        g_wChecksum.store(kSum);
        g_bTransferSuccess.store(false);
    }

    // A system that answers the negotiation up to the boot ROM's CHECKSUM_ACK.
    void ScriptNegotiation(const std::string& strVersion) {
        m_io.Arrive(NegoFrame(TYPE_NEGO_START));
        m_io.Expect(BuildPasswordReq(kTestPassword), {NegoFrame(TYPE_PASSWORD_ACK)});
        m_io.Expect(BytesOf("\x02\x10\x11\x01\x11\x03"), {NegoFrame(TYPE_SERVICE_ACK, {SVC_UPGRADE})});
        m_io.Expect(BuildVersionReq(), {VersionInfFrame(strVersion)});
        m_io.Expect(BytesOf("\x02\x10\x16\x01\x11\x03"), {NegoFrame(TYPE_START_ACK, {SVC_UPGRADE})});
        m_io.Expect(kBootChecksumInf, {kChecksumAck});
    }

    void Run() {
        RunUpgradeBody(m_upgradeLink, kSerialUpgradeSteps, [&] {
            ++m_nSends;
            return m_bSendSucceeds;
        });
    }

    // How often the line was logged since the last MarkLines().
    int Count(const std::string& strLine) const {
        const std::vector<std::string> lines = Lines();
        return static_cast<int>(std::count(lines.begin() + static_cast<long>(m_nMarkedLines), lines.end(), strLine));
    }
    void MarkLines() { m_nMarkedLines = Lines().size(); }

    size_t m_nMarkedLines = 0;
    CScopedToolTraits m_tool{kUpgradeToolTraits};
    CSerialLink m_upgradeLink{m_io, kTestAccessWord, kSerialUpgradeLinkTraits};
    int m_nSends = 0;
    bool m_bSendSucceeds = true;
};

TEST_F(UpgradeBodyTest, AnAcceptedImageIsFlashedAndOnlyThenCountsAsSuccess) {
    ScriptNegotiation(kTkx70Version);
    m_io.Expect(kImageChecksumInf, {kChecksumAck});
    m_io.Expect(kFlashUpReq, {kFlashUpAck});
    Run();

    EXPECT_EQ(m_nSends, 1);
    EXPECT_EQ(m_io.ScriptLeft(), 0u);
    EXPECT_TRUE(m_io.Unscripted().empty());
    EXPECT_TRUE(g_bTransferSuccess.load());
    EXPECT_TRUE(LinesInOrder({"Negotiating.", "..Upgrade Service is being requested", " : Upgrade Service was confirmed",
                              " : Got version [" + kTkx70Version + "]", ".Start was requested", " : Ready to start",
                              ".Checking Boot ROM Checksum", " : Boot ROM confirmed", "Negotiating...Success",
                              "Sending data.", "Sending data...Success", "Verifying.", ".Request to verify ROM",
                              " : Verification success", "Verifying...Success", "Requesting flash.",
                              ".Request to flash up", " : System started to flash up", "Requesting flash...Success"}));
    EXPECT_EQ(g_strVersion.Get(), kTkx70Version);
}

TEST_F(UpgradeBodyTest, ASystemThatRefusesEveryImageGetsItEightTimes) {
    ScriptNegotiation(kTkx70Version);
    for (int nSend = 1; nSend <= 8; ++nSend) {
        m_io.Expect(kImageChecksumInf, {kChecksumNack});
        if (nSend < 8) {
            m_io.Expect(kRestartReq, {kRestartAck});
        }
    }
    Run();

    EXPECT_EQ(m_nSends, 8);
    EXPECT_EQ(Count("Retrying to send data."), 7);
    EXPECT_EQ(Count("Restart...success"), 7);
    EXPECT_EQ(Count("Verifying...Fail"), 8);
    EXPECT_EQ(Lines().back(), "Verifying...Fail");
    EXPECT_EQ(m_io.ScriptLeft(), 0u);
    EXPECT_TRUE(m_io.Unscripted().empty());
    EXPECT_FALSE(g_bTransferSuccess.load());
}

// Endings after the image went: none of them is a success.
TEST_F(UpgradeBodyTest, EveryEndingWithoutFlashUpAckIsAFailure) {
    struct Case {
        const char* szName;
        std::vector<std::pair<Bytes, std::vector<Bytes>>> script;
        std::string strLastLine;
    };
    const std::vector<Case> cases = {
        {"flash-up unanswered",
         {{kImageChecksumInf, {kChecksumAck}}, {kFlashUpReq, {}}, {kFlashUpReq, {}}, {kFlashUpReq, {}}},
         "Requesting flash...Fail"},
        {"restart unanswered", {{kImageChecksumInf, {kChecksumNack}}, {kRestartReq, {}}}, "Requesting restart...Fail"},
        // An unanswered verification counts as a refusal: the image may go again.
        {"verification unanswered",
         {{kImageChecksumInf, {}}, {kImageChecksumInf, {}}, {kImageChecksumInf, {}}, {kRestartReq, {}}},
         "Requesting restart...Fail"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        ScriptNegotiation(kTkx70Version);
        for (const auto& [expected, replies] : c.script) {
            m_io.Expect(expected, replies);
        }
        MarkLines();
        Run();
        EXPECT_FALSE(g_bTransferSuccess.load());
        EXPECT_EQ(Lines().back(), c.strLastLine);
        EXPECT_EQ(m_io.ScriptLeft(), 0u);
        EXPECT_TRUE(m_io.Unscripted().empty());
    }
}

TEST_F(UpgradeBodyTest, AFailedImageSendEndsTheJobBeforeAnyVerification) {
    ScriptNegotiation(kTkx70Version);
    m_bSendSucceeds = false;
    Run();
    EXPECT_EQ(Lines().back(), "Sending data...Fail");
    EXPECT_TRUE(m_io.Unscripted().empty());
    EXPECT_FALSE(g_bTransferSuccess.load());
}

TEST_F(UpgradeBodyTest, TheBootRomIsAskedThreeTimesAndItsRefusalEndsTheNegotiation) {
    for (const bool bRefused : {false, true}) {
        SCOPED_TRACE(bRefused ? "refused" : "unanswered");
        m_io.Arrive(NegoFrame(TYPE_NEGO_START));
        m_io.Expect(BuildPasswordReq(kTestPassword), {NegoFrame(TYPE_PASSWORD_ACK)});
        m_io.Expect(BuildServiceReq(SVC_UPGRADE), {NegoFrame(TYPE_SERVICE_ACK, {SVC_UPGRADE})});
        m_io.Expect(BuildVersionReq(), {VersionInfFrame(kTkx70Version)});
        m_io.Expect(BuildStartReq(SVC_UPGRADE), {NegoFrame(TYPE_START_ACK, {SVC_UPGRADE})});
        if (bRefused) {
            m_io.Expect(kBootChecksumInf, {kChecksumNack});
        } else {
            for (int i = 0; i < 3; ++i) {
                m_io.Expect(kBootChecksumInf);
            }
        }
        MarkLines();
        Run();
        EXPECT_EQ(m_nSends, 0);
        EXPECT_EQ(Lines().back(), "Negotiating...Fail");
        EXPECT_EQ(Count(".Checking Boot ROM Checksum"), bRefused ? 1 : 3);
        EXPECT_EQ(Count(" : Boot ROM-confirming fail"), bRefused ? 1 : 0);
        EXPECT_EQ(m_io.ScriptLeft(), 0u);
    }
}

TEST_F(UpgradeBodyTest, AWrongModelIsShownOnceAndNothingIsSent) {
    WriteProfileInt(kProfSystemType, 1);  // TKX-500 in the upgrade tool's numbering
    m_io.Arrive(NegoFrame(TYPE_NEGO_START));
    m_io.Expect(BuildPasswordReq(kTestPassword), {NegoFrame(TYPE_PASSWORD_ACK)});
    m_io.Expect(BuildServiceReq(SVC_UPGRADE), {NegoFrame(TYPE_SERVICE_ACK, {SVC_UPGRADE})});
    m_io.Expect(BuildVersionReq(), {VersionInfFrame(kTkx70Version)});
    Run();
    ASSERT_EQ(m_frontEnd.MessageBoxes().size(), 1u);
    EXPECT_EQ(m_frontEnd.MessageBoxes()[0].strText, "This is not TKX-500 system. Select the proper system again");
    EXPECT_EQ(Lines().back(), "Negotiating...Fail");
    EXPECT_TRUE(m_io.Unscripted().empty());
}

// The verify wait before the first CHECKSUM_INF: 4000 ms for TKX-70 on the serial link only.
TEST_F(UpgradeBodyTest, VerifyWaitsLongerForTkx70OnTheSerialLink) {
    struct Case {
        int nSystemType;
        const UpgradeStepTraits* pSteps;
        long long nWaitMs;
    };
    for (const Case& c : {Case{3, &kSerialUpgradeSteps, 4000}, Case{1, &kSerialUpgradeSteps, 2000},
                          Case{3, &kTcpUpgradeSteps, 2000}}) {
        SCOPED_TRACE(std::to_string(c.nSystemType) + (c.pSteps == &kTcpUpgradeSteps ? " TCP" : " serial"));
        WriteProfileInt(kProfSystemType, c.nSystemType);
        m_io.Expect(kImageChecksumInf, {kChecksumAck});
        const long long nStartMs = ElapsedMs();
        EXPECT_TRUE(VerifyImageChecksum(m_upgradeLink, *c.pSteps));
        // The answer is there at once: the step's time is its wait.
        EXPECT_EQ(ElapsedMs() - nStartMs, c.nWaitMs);
    }
}

// The serial line's script with the TCP link's row, as the TCP session's negotiation sees it.
class CTcpUpgradeTestLink final : public CPacketLink {
public:
    explicit CTcpUpgradeTestLink(CSerialLink& serial) : m_serial(serial) {}
    bool SendFrame(const std::vector<uint8_t>& frame) override { return m_serial.SendFrame(frame); }
    int ReadPacket(uint8_t* pBuffer, int nSize) override { return m_serial.ReadPacket(pBuffer, nSize); }
    bool IsLinkLost() override { return false; }
    const CPacketLinkTraits& Traits() const override { return kTcpUpgradeLinkTraits; }

private:
    CSerialLink& m_serial;
};

// A TKX-500 Ver3 text over TCP asks about the TRVU module, whatever model was chosen; Cancel ends
// the negotiation before the model check, OK goes on to START_REQ.
TEST_F(UpgradeBodyTest, TheTcpNegotiationAsksAboutTheModuleAndCancelEndsIt) {
    const std::string strVersion = "QV90P-B1.3";
    for (const int nAnswer : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(nAnswer == IDOK ? "OK" : "Cancel");
        WriteProfileInt(kProfSystemType, 1);  // TKX-500
        m_frontEnd.SetMessageBoxHandler([&](const MessageBoxRequest&) { return nAnswer; });
        m_io.Arrive(NegoFrame(TYPE_NEGO_START));
        m_io.Expect(BuildPasswordReq(kTestPassword), {NegoFrame(TYPE_PASSWORD_ACK)});
        m_io.Expect(BuildServiceReq(SVC_UPGRADE), {NegoFrame(TYPE_SERVICE_ACK, {SVC_UPGRADE})});
        m_io.Expect(BuildVersionReq(), {VersionInfFrame(strVersion)});
        if (nAnswer == IDOK) {
            m_io.Expect(BuildStartReq(SVC_UPGRADE), {NegoFrame(TYPE_START_ACK, {SVC_UPGRADE})});
            m_io.Expect(kBootChecksumInf, {kChecksumAck});
        }
        const size_t nBoxesBefore = m_frontEnd.MessageBoxes().size();
        CTcpUpgradeTestLink tcp(m_upgradeLink);
        EXPECT_EQ(Negotiate(tcp, kUpgradeNegotiation), nAnswer == IDOK);
        ASSERT_EQ(m_frontEnd.MessageBoxes().size(), nBoxesBefore + 1);
        EXPECT_EQ(m_frontEnd.MessageBoxes().back().strText, kModuleWarningText);
        EXPECT_EQ(m_frontEnd.MessageBoxes().back().nStyle, static_cast<unsigned>(MB_OKCANCEL));
        EXPECT_EQ(m_io.ScriptLeft(), 0u);
        EXPECT_TRUE(m_io.Unscripted().empty());
    }
}

// Without the receive queue the text waits in the 1024-byte receive buffer: a long banner is handed
// out over several passes, and the prompt behind it is still found.
TEST_F(UpgradeBodyTest, APromptBehindALongBannerIsFound) {
    Bytes banner(900, 'x');
    const Bytes prompt = BytesOf("PASSWORD: ");
    banner.insert(banner.end(), prompt.begin(), prompt.end());
    m_io.Arrive(banner);
    EXPECT_TRUE(SERIAL_WaitPrompt(m_upgradeLink));
    EXPECT_EQ(m_io.Reads(), 1);
    EXPECT_EQ(g_abRecvBuffer.Count(), 0);
    // The text before the prompt is a status line in this tool.
    EXPECT_TRUE(HasLine(std::string(256, 'x')));
}

}  // namespace
