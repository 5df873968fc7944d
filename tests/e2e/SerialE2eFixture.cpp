#include "tests/e2e/SerialE2eFixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "links/AccessWord.h"
#include "links/DbFileHeader.h"
#include "links/Numbering.h"
#include "links/StatusLog.h"
#include "platform/Format.h"
#include "platform/Profile.h"
#include "platform/ProfileKeys.h"
#include "tests/support/TextFiles.h"

CE2eWatchdog::CE2eWatchdog(std::chrono::milliseconds limit) {
    m_thread = std::thread([this, limit] {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_cv.wait_for(lock, limit, [this] { return m_bDone; })) {
            std::fprintf(stderr, "watchdog: the test ran longer than %lld ms\n", static_cast<long long>(limit.count()));
            std::_Exit(3);
        }
    });
}

CE2eWatchdog::~CE2eWatchdog() {
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_bDone = true;
    }
    m_cv.notify_all();
    m_thread.join();
}

Bytes RandomImage(size_t nSize, uint32_t dwSeed) {
    std::mt19937 engine(dwSeed);
    Bytes image(nSize);
    std::generate(image.begin(), image.end(), [&] { return static_cast<uint8_t>(engine()); });
    return image;
}

uint8_t Flag1Of(const Bytes& file) {
    return file.size() > static_cast<size_t>(kDbHeaderLayout.flag1.nOffset) ? file[kDbHeaderLayout.flag1.nOffset] : 0xFF;
}

std::string TextAt(const Bytes& file, size_t nOffset, size_t nLength) {
    if (file.size() < nOffset + nLength) {
        return std::string();
    }
    std::string strText(file.begin() + static_cast<long>(nOffset), file.begin() + static_cast<long>(nOffset + nLength));
    return strText.substr(0, strText.find('\0'));
}

SerialE2eTest::SerialE2eTest()
    : m_xdg("XDG_CONFIG_HOME", (m_dir.Path() / "config").string()), m_traceLocation(m_dir.Path().string(), "e2e00000") {
    // The process profile: the file in this test's own config folder.
    SetProfile(nullptr);
    EXPECT_TRUE(StoreAccessWord(kE2eAccessWord));
    g_abAdminPassword.Set(kE2ePassword);
    g_nPortIndex.store(0);
    // 19200 baud: the sender's pacing for it has no pause between sub-packets (a pty keeps no rate).
    g_nBaudIndex.store(kE2eBaudIndex);
    g_strDBFileName.Set(DbFile().string());
}

SerialE2eTest::~SerialE2eTest() {
    m_pSim.reset();
    g_abAdminPassword.Set(AdminPassword{});
    g_strDBFileName.Set("");
    SetProfile(nullptr);
}

void SerialE2eTest::TearDown() {
    const std::string strPassword(kE2ePassword.begin(), kE2ePassword.end());
    const std::vector<std::string> secrets = {kE2eAccessWord, Hex(kE2eAccessWord), strPassword, Hex(strPassword)};
    const std::string strTrace = TraceText();
    const std::string strProfile = ReadText(ProfileFilePath());
    EXPECT_FALSE(strTrace.empty()) << "the job wrote no trace";
    EXPECT_FALSE(strProfile.empty()) << "the job's profile is missing";
    for (const std::string& strSecret : secrets) {
        const size_t nAt = strTrace.find(strSecret);
        EXPECT_EQ(nAt, std::string::npos)
            << "the trace holds secret #" << (&strSecret - secrets.data()) << " in: "
            << strTrace.substr(strTrace.rfind('\n', nAt) + 1, nAt - strTrace.rfind('\n', nAt) - 1) << "<secret>";
        EXPECT_EQ(strProfile.find(strSecret), std::string::npos) << "the profile holds a secret";
        for (const std::string& strLine : Lines()) {
            EXPECT_EQ(strLine.find(strSecret), std::string::npos) << "a status line holds a secret: " << strLine;
        }
    }
    if (HasFailure()) {
        // The trace's last lines, for the reader of the failure, with any secret masked.
        std::string strShown = strTrace.substr(strTrace.size() > 6000 ? strTrace.size() - 6000 : 0);
        for (const std::string& strSecret : secrets) {
            for (size_t nAt = strShown.find(strSecret); nAt != std::string::npos; nAt = strShown.find(strSecret)) {
                strShown.replace(nAt, strSecret.size(), "<secret>");
            }
        }
        std::fprintf(stderr, "--- end of the trace ---\n%s\n---\n", strShown.c_str());
    }
    if (m_pSim) {
        // The word went only where the prompt asked for it.
        EXPECT_FALSE(m_pSim->LastSession().bAccessWordElsewhere);
    }
}

SimConfig SerialE2eTest::SystemConfig(int nSystemType) const {
    SimConfig config;
    config.nSystemType = nSystemType;
    config.strAccessWord = kE2eAccessWord;
    config.adminPassword = std::array<uint8_t, 4>{kE2ePassword[0], kE2ePassword[1], kE2ePassword[2], kE2ePassword[3]};
    config.dwImageSeed = 7;
    config.strScratchDir = m_dir.Path().string();
    config.peerTimeLimit = std::chrono::milliseconds(60000);
    return config;
}

void SerialE2eTest::StartSystem(const SimConfig& config) {
    m_pSim = std::make_unique<CSimSystem>(config);
    std::string strError;
    ASSERT_TRUE(m_pSim->Start(strError)) << strError;
    ASSERT_TRUE(GetProfile().WriteProfileString(kSectionCom, "COM1", m_pSim->Address()));
}

void SerialE2eTest::WriteUploadFile(const std::string& strVersion, const Bytes& image) {
    Bytes file(DB_HEADER_SIZE, 0);
    std::copy(kDbProductText, kDbProductText + std::char_traits<char>::length(kDbProductText), file.begin());
    std::copy(strVersion.begin(), strVersion.begin() + static_cast<long>(std::min<size_t>(strVersion.size(), 16)),
              file.begin() + kDbHeaderLayout.version.nOffset);
    std::copy(std::begin(DB_HEADER_MAGIC), std::end(DB_HEADER_MAGIC), file.begin() + kDbHeaderLayout.magic.nOffset);
    file.insert(file.end(), image.begin(), image.end());
    std::ofstream(DbFile(), std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
}

JobResult SerialE2eTest::RunJob(const SerialJob& job) {
    WriteProfileInt(kProfConnectionType, job.nConnectionType);
    WriteProfileInt(kProfSystemType, job.nSystemType);
    WriteProfileInt(kProfUpDownSelect, job.nUpDownSelect);
    WriteProfileInt(kProfDBRange, job.nDbRange);
    WriteProfileInt(kProfDBSizeType, 0);
    WriteProfileInt(kProfBaudRate, kE2eBaudIndex);
    g_nResetCheck.store(job.nResetCheck);
    const JobResult result = m_runner.Run(kJobTimeLimitMs);
    EXPECT_TRUE(result.bFinished);
    EXPECT_EQ(result.nResultCode, 1);
    return result;
}

SimSessionRecord SerialE2eTest::EndedRecord() {
    EXPECT_TRUE(m_pSim->WaitForEndedSessions(1, std::chrono::milliseconds(10000))) << "the system saw no end of the job";
    return m_pSim->LastSession();
}

Bytes SerialE2eTest::FileBytes() const {
    const std::string strFile = ReadText(DbFile());
    return Bytes(strFile.begin(), strFile.end());
}

std::string SerialE2eTest::TraceText() const { return ReadText(TraceFilePath()); }

bool SerialE2eTest::HasLine(const std::string& strLine) const { return ContainsLine(Lines(), strLine); }

bool SerialE2eTest::LinesInOrder(const std::vector<std::string>& expected) const {
    return ContainsLinesInOrder(Lines(), expected);
}

void SerialE2eTest::ExpectLastLines(const std::vector<std::string>& expected) const {
    const std::vector<std::string> lines = Lines();
    ASSERT_GE(lines.size(), expected.size());
    const std::vector<std::string> last(lines.end() - static_cast<long>(expected.size()), lines.end());
    EXPECT_EQ(last, expected);
}
