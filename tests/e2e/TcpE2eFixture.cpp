#include "tests/e2e/TcpE2eFixture.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "links/DbFileHeader.h"
#include "links/Numbering.h"
#include "links/StatusLog.h"
#include "platform/Format.h"
#include "platform/Profile.h"
#include "platform/ProfileKeys.h"
#include "tests/support/TextFiles.h"
#include "tests/support/TcpTestPeer.h"

TcpE2eTest::TcpE2eTest()
    : m_xdg("XDG_CONFIG_HOME", (m_dir.Path() / "config").string()), m_traceLocation(m_dir.Path().string(), "lan00000") {
    SetProfile(nullptr);
    g_abAdminPassword.Set(kLanPassword);
    g_strDBFileName.Set(DbFile().string());
}

TcpE2eTest::~TcpE2eTest() {
    m_pSim.reset();
    g_abAdminPassword.Set(AdminPassword{});
    g_strDBFileName.Set("");
    g_strDestination.Set("");
    SetProfile(nullptr);
}

void TcpE2eTest::TearDown() {
    const std::string strPassword(kLanPassword.begin(), kLanPassword.end());
    const std::vector<std::string> secrets = {strPassword, Hex(strPassword)};
    const std::string strTrace = TraceText();
    const std::string strProfile = ReadText(ProfileFilePath());
    EXPECT_FALSE(strTrace.empty()) << "the job wrote no trace";
    for (const std::string& strSecret : secrets) {
        EXPECT_EQ(strTrace.find(strSecret), std::string::npos) << "the trace holds the password";
        EXPECT_EQ(strProfile.find(strSecret), std::string::npos) << "the profile holds the password";
        for (const std::string& strLine : Lines()) {
            EXPECT_EQ(strLine.find(strSecret), std::string::npos) << "a status line holds the password: " << strLine;
        }
    }
    if (HasFailure()) {
        std::string strShown = strTrace.substr(strTrace.size() > 6000 ? strTrace.size() - 6000 : 0);
        for (const std::string& strSecret : secrets) {
            for (size_t nAt = strShown.find(strSecret); nAt != std::string::npos; nAt = strShown.find(strSecret)) {
                strShown.replace(nAt, strSecret.size(), "<secret>");
            }
        }
        std::fprintf(stderr, "--- end of the trace ---\n%s\n---\n", strShown.c_str());
    }
}

SimConfig TcpE2eTest::SystemConfig(int nSystemType, const std::string& strVersion, SimFault eFault) const {
    SimConfig config;
    config.eLink = SimLinkKind::Lan;
    config.strLanAddress = FreshLoopbackAddress();
    config.nSystemType = nSystemType;
    config.strVersion = strVersion;
    config.eFault = eFault;
    config.adminPassword = std::array<uint8_t, 4>{kLanPassword[0], kLanPassword[1], kLanPassword[2], kLanPassword[3]};
    config.dwImageSeed = 5;
    config.strScratchDir = m_dir.Path().string();
    config.peerTimeLimit = std::chrono::milliseconds(60000);
    return config;
}

void TcpE2eTest::StartSystem(const SimConfig& config) {
    m_pSim = std::make_unique<CSimSystem>(config);
    std::string strError;
    ASSERT_TRUE(m_pSim->Start(strError)) << strError;
    g_strDestination.Set(m_pSim->Address());
}

void TcpE2eTest::WriteUploadFile(const std::string& strVersion, const Bytes& image) {
    Bytes file(DB_HEADER_SIZE, 0);
    std::copy(kDbProductText, kDbProductText + std::char_traits<char>::length(kDbProductText), file.begin());
    std::copy(strVersion.begin(), strVersion.begin() + static_cast<long>(std::min<size_t>(strVersion.size(), 16)),
              file.begin() + kDbHeaderLayout.version.nOffset);
    std::copy(std::begin(DB_HEADER_MAGIC), std::end(DB_HEADER_MAGIC), file.begin() + kDbHeaderLayout.magic.nOffset);
    file.insert(file.end(), image.begin(), image.end());
    std::ofstream(DbFile(), std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
}

JobResult TcpE2eTest::RunJob(const LanJob& job) {
    WriteProfileInt(kProfConnectionType, CONN_TCP);
    WriteProfileInt(kProfSystemType, job.nSystemType);
    WriteProfileInt(kProfUpDownSelect, job.nUpDownSelect);
    WriteProfileInt(kProfDBRange, job.nDbRange);
    WriteProfileInt(kProfDBSizeType, 0);
    g_nResetCheck.store(job.nResetCheck);
    const JobResult result = m_runner.Run(kLanJobLimitMs);
    EXPECT_TRUE(result.bFinished);
    EXPECT_EQ(result.nResultCode, 1);
    return result;
}

SimSessionRecord TcpE2eTest::EndedRecord() {
    EXPECT_TRUE(m_pSim->WaitForEndedSessions(1, std::chrono::milliseconds(10000))) << "the system saw no end of the job";
    return m_pSim->LastSession();
}

Bytes TcpE2eTest::FileBytes() const {
    const std::string strFile = ReadText(DbFile());
    return Bytes(strFile.begin(), strFile.end());
}

std::string TcpE2eTest::TraceText() const { return ReadText(TraceFilePath()); }

bool TcpE2eTest::HasLine(const std::string& strLine) const { return ContainsLine(Lines(), strLine); }

bool TcpE2eTest::LinesInOrder(const std::vector<std::string>& expected) const {
    return ContainsLinesInOrder(Lines(), expected);
}

void TcpE2eTest::ExpectLastLines(const std::vector<std::string>& expected) const {
    const std::vector<std::string> lines = Lines();
    ASSERT_GE(lines.size(), expected.size());
    const std::vector<std::string> last(lines.end() - static_cast<long>(expected.size()), lines.end());
    EXPECT_EQ(last, expected);
}
