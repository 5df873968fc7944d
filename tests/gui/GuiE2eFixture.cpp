#include "tests/gui/GuiE2eFixture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "dbtool/session/DbSessionThread.h"
#include "links/AccessWord.h"
#include "links/DbFileHeader.h"
#include "links/JobState.h"
#include "platform/Format.h"
#include "platform/Profile.h"
#include "platform/ProfileKeys.h"
#include "tests/support/TextFiles.h"
#include "tests/support/TcpTestPeer.h"
#include "ui/logic/SharedCaptions.h"

namespace {

constexpr auto kPeerTimeLimit = std::chrono::milliseconds(45000);

}  // namespace

CGuiScript& ThenConfirmQuitWithYes(CGuiScript& script) {
    return script
        .Then("the confirmation", [] { return FindShownWindow(kQuitConfirmCaption) != nullptr; },
              [] { PostClick(*FindShownWindow(kQuitConfirmCaption), wxID_OK); })
        .Then("Yes closed the confirmation and set the abort flag",
              [] { return FindShownWindow(kQuitConfirmCaption) == nullptr && g_bUserAbort.load(); }, [] {});
}

Bytes RandomBytes(size_t nSize, uint32_t dwSeed) {
    std::mt19937 engine(dwSeed);
    Bytes bytes(nSize);
    std::generate(bytes.begin(), bytes.end(), [&] { return static_cast<uint8_t>(engine()); });
    return bytes;
}

::testing::AssertionResult HoldsInOrder(const std::string& strText, const std::vector<std::string>& texts) {
    size_t nAt = 0;
    for (const std::string& strWanted : texts) {
        const size_t nFound = strText.find(strWanted, nAt);
        if (nFound == std::string::npos) {
            return ::testing::AssertionFailure() << ::testing::PrintToString(strWanted) << " does not follow in:\n"
                                                 << ::testing::PrintToString(strText);
        }
        nAt = nFound + strWanted.size();
    }
    return ::testing::AssertionSuccess();
}

GuiE2eTest::GuiE2eTest() : m_wizard(m_frontEnd, SessionThreadProc) {}

GuiE2eTest::~GuiE2eTest() { m_pSim.reset(); }

void GuiE2eTest::TearDown() {
    const std::vector<std::string> secrets = {kGuiE2eAccessWord, Hex(kGuiE2eAccessWord), kGuiE2eAdminPassword,
                                              Hex(kGuiE2eAdminPassword)};
    const std::string strTrace = TraceText();
    const std::string strProfile = ReadText(ProfileFilePath());
    EXPECT_FALSE(strTrace.empty()) << "the job wrote no trace";
    for (size_t n = 0; n < secrets.size(); ++n) {
        EXPECT_EQ(strTrace.find(secrets[n]), std::string::npos) << "the trace holds secret #" << n;
        EXPECT_EQ(strProfile.find(secrets[n]), std::string::npos) << "the profile holds secret #" << n;
        EXPECT_EQ(MonitorText().find(secrets[n]), std::string::npos) << "the monitor holds secret #" << n;
    }
    if (HasFailure()) {
        std::fprintf(stderr, "--- the monitor's text ---\n%s\n---\n", MonitorText().c_str());
    }
}

SimConfig GuiE2eTest::SystemConfig(int nSystemType) const {
    SimConfig config;
    config.nSystemType = nSystemType;
    config.strAccessWord = kGuiE2eAccessWord;
    std::array<uint8_t, 4> abPassword{};
    std::memcpy(abPassword.data(), kGuiE2eAdminPassword, abPassword.size());
    config.adminPassword = abPassword;
    config.dwImageSeed = 5;
    config.strScratchDir = m_dir.Path().string();
    config.peerTimeLimit = kPeerTimeLimit;
    return config;
}

void GuiE2eTest::StartSerialSystem(const SimConfig& config, int nPort) {
    m_pSim = std::make_unique<CSimSystem>(config);
    std::string strError;
    ASSERT_TRUE(m_pSim->Start(strError)) << strError;
    ASSERT_TRUE(GetProfile().WriteProfileString(kSectionCom, "COM" + std::to_string(nPort), m_pSim->Address()));
    ASSERT_TRUE(StoreAccessWord(kGuiE2eAccessWord));
}

void GuiE2eTest::StartLanSystem(SimConfig config) {
    config.eLink = SimLinkKind::Lan;
    config.strLanAddress = FreshLoopbackAddress();
    m_pSim = std::make_unique<CSimSystem>(config);
    std::string strError;
    ASSERT_TRUE(m_pSim->Start(strError)) << strError;
}

void GuiE2eTest::WriteUploadFile(const std::string& strVersion, const Bytes& image) const {
    Bytes file(DB_HEADER_SIZE, 0);
    std::copy(kDbProductText, kDbProductText + std::strlen(kDbProductText), file.begin());
    std::copy_n(strVersion.begin(), std::min<size_t>(strVersion.size(), 16),
                file.begin() + kDbHeaderLayout.version.nOffset);
    std::copy(std::begin(DB_HEADER_MAGIC), std::end(DB_HEADER_MAGIC), file.begin() + kDbHeaderLayout.magic.nOffset);
    file.insert(file.end(), image.begin(), image.end());
    std::ofstream(DbFile(), std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
}

Bytes GuiE2eTest::FileBytes() const {
    const std::string strFile = ReadText(DbFile());
    return Bytes(strFile.begin(), strFile.end());
}

std::string GuiE2eTest::TraceText() const { return ReadText(TraceFilePath()); }
