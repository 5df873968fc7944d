#include "tests/e2e/UpgradeE2eFixture.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "links/AccessWord.h"
#include "links/Numbering.h"
#include "links/StatusLog.h"
#include "platform/Profile.h"
#include "platform/ProfileKeys.h"
#include "platform/ToolTraits.h"
#include "tests/support/TcpTestPeer.h"
#include "tests/support/TextFiles.h"
#include "transfer/SenderPacing.h"
#include "upgrade/session/UpgradeSession.h"

namespace {

constexpr char kImageTag[] = "QWRTZMLK";

}  // namespace

CScopedUpgradeTool::CScopedUpgradeTool() : m_traits(kUpgradeToolTraits) { SetSenderTraits(kUpgradeSenderTraits); }

CScopedUpgradeTool::~CScopedUpgradeTool() { SetSenderTraits(kDbToolSenderTraits); }

uint16_t SumOf(const Bytes& bytes) {
    uint16_t wSum = 0;
    for (const uint8_t byte : bytes) {
        wSum = static_cast<uint16_t>(wSum + byte);
    }
    return wSum;
}

UpgradeE2eTest::UpgradeE2eTest()
    : m_xdg("XDG_CONFIG_HOME", (m_dir.Path() / "config").string()),
      m_traceLocation(m_dir.Path().string(), "e2e00000"),
      m_runner(m_frontEnd, UpgradeSessionThreadProc) {
    SetProfile(nullptr);
    EXPECT_TRUE(StoreAccessWord(kE2eAccessWord));
    g_abAdminPassword.Set(kE2ePassword);
    g_nPortIndex.store(0);
    g_nBaudIndex.store(kE2eBaudIndex);
    g_strDBFileName.Set(ImageFile().string());
}

UpgradeE2eTest::~UpgradeE2eTest() {
    m_pSim.reset();
    g_abAdminPassword.Set(AdminPassword{});
    g_strDBFileName.Set("");
    SetProfile(nullptr);
}

void UpgradeE2eTest::TearDown() {
    const std::string strPassword(kE2ePassword.begin(), kE2ePassword.end());
    const std::vector<std::string> secrets = {kE2eAccessWord, Hex(kE2eAccessWord), strPassword, Hex(strPassword)};
    const std::string strTrace = TraceText();
    const std::string strProfile = ReadText(ProfileFilePath());
    EXPECT_FALSE(strTrace.empty()) << "the job wrote no trace";
    for (const std::string& strSecret : secrets) {
        EXPECT_EQ(strTrace.find(strSecret), std::string::npos) << "the trace holds a secret";
        EXPECT_EQ(strProfile.find(strSecret), std::string::npos) << "the profile holds a secret";
        for (const std::string& strLine : Lines()) {
            EXPECT_EQ(strLine.find(strSecret), std::string::npos) << "a status line holds a secret: " << strLine;
        }
    }
    if (HasFailure()) {
        std::string strShown;
        for (const std::string& strLine : Lines()) {
            strShown += strLine + "\n";
        }
        std::fprintf(stderr, "--- status lines ---\n%s---\n", strShown.substr(strShown.size() > 6000 ? strShown.size() - 6000 : 0).c_str());
    }
}

SimConfig UpgradeE2eTest::SerialConfig(int nSimSystemType) const {
    SimConfig config;
    config.nSystemType = nSimSystemType;
    config.strAccessWord = kE2eAccessWord;
    config.adminPassword = std::array<uint8_t, 4>{kE2ePassword[0], kE2ePassword[1], kE2ePassword[2], kE2ePassword[3]};
    config.strScratchDir = m_dir.Path().string();
    config.peerTimeLimit = std::chrono::milliseconds(60000);
    return config;
}

SimConfig UpgradeE2eTest::LanConfig(int nSimSystemType, SimFault eFault) const {
    SimConfig config = SerialConfig(nSimSystemType);
    config.eLink = SimLinkKind::Lan;
    config.strLanAddress = FreshLoopbackAddress();
    config.strAccessWord.clear();
    config.eFault = eFault;
    return config;
}

void UpgradeE2eTest::StartSystem(const SimConfig& config) {
    m_pSim = std::make_unique<CSimSystem>(config);
    std::string strError;
    ASSERT_TRUE(m_pSim->Start(strError)) << strError;
    if (config.eLink == SimLinkKind::Lan) {
        g_strDestination.Set(m_pSim->Address());
    } else {
        ASSERT_TRUE(GetProfile().WriteProfileString(kSectionCom, "COM1", m_pSim->Address()));
    }
}

Bytes UpgradeE2eTest::WriteImage(size_t nSize) {
    Bytes image = RandomImage(nSize, 11);
    std::copy(kImageTag, kImageTag + 8, image.begin());
    std::ofstream(ImageFile(), std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size());
    return image;
}

JobResult UpgradeE2eTest::RunUpgrade(int nConnectionType, int nSystemType) {
    WriteProfileInt(kProfConnectionType, nConnectionType);
    WriteProfileInt(kProfSystemType, nSystemType);
    WriteProfileInt(kProfBaudRate, kE2eBaudIndex);
    const JobResult result = m_runner.Run(kUpgradeJobLimitMs);
    EXPECT_TRUE(result.bFinished);
    EXPECT_EQ(result.nResultCode, 0);
    return result;
}

SimSessionRecord UpgradeE2eTest::EndedRecord() {
    EXPECT_TRUE(m_pSim->WaitForEndedSessions(1, std::chrono::milliseconds(10000))) << "the system saw no end of the job";
    return m_pSim->LastSession();
}

std::string UpgradeE2eTest::TraceText() const { return ReadText(TraceFilePath()); }

int UpgradeE2eTest::Count(const std::string& strLine) const {
    const std::vector<std::string> lines = Lines();
    return static_cast<int>(std::count(lines.begin(), lines.end(), strLine));
}

bool UpgradeE2eTest::LinesInOrder(const std::vector<std::string>& expected) const {
    return ContainsLinesInOrder(Lines(), expected);
}

void UpgradeE2eTest::ExpectLastLinesOf(const std::vector<std::string>& lines,
                                       const std::vector<std::string>& expected) {
    ASSERT_GE(lines.size(), expected.size());
    const std::vector<std::string> last(lines.end() - static_cast<long>(expected.size()), lines.end());
    EXPECT_EQ(last, expected);
}
