// The serial session's start: a job without a valid access word fails before the port opens, and
// a port that opens but cannot be set up is closed again, not leaked to block the next job.
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "links/AccessWord.h"
#include "links/JobState.h"
#include "links/Numbering.h"
#include "links/StatusLog.h"
#include "platform/ProfileKeys.h"
#include "tests/support/HeadlessFrontEnd.h"
#include "tests/support/HeadlessJobRunner.h"
#include "tests/support/MemoryProfile.h"
#include "tests/support/ScopedGlobals.h"
#include "tests/support/TempDir.h"

namespace {

class SerialSessionTest : public ::testing::Test {
protected:
    SerialSessionTest()
        : m_xdg("XDG_CONFIG_HOME", m_dir.Path().string()), m_traceLocation(m_dir.Path().string(), "00000000") {}

    void SetUp() override {
        WriteProfileInt(kProfConnectionType, CONN_SERIAL);
        WriteProfileInt(kProfSystemType, SYS_TKX70);
        g_nPortIndex.store(0);
        g_nBaudIndex.store(6);
    }

    bool HasLine(const std::string& strLine) const {
        const std::vector<std::string> lines = m_frontEnd.MonitorLines();
        return std::find(lines.begin(), lines.end(), strLine) != lines.end();
    }

    CTempDir m_dir;
    CScopedEnv m_xdg;
    CScopedTraceLocation m_traceLocation;
    CScopedMemoryProfile m_profile;
    CHeadlessFrontEnd m_frontEnd;
    CHeadlessJobRunner m_runner{m_frontEnd};
};

// How many of this process's descriptors are open on the device.
int DescriptorsOn(const std::filesystem::path& device) {
    int nCount = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error) == device) {
            ++nCount;
        }
    }
    return nCount;
}

TEST_F(SerialSessionTest, AJobWithoutAValidAccessWordFailsBeforeThePortOpens) {
    struct Case {
        const char* szName;
        std::optional<std::string> fileText;
    };
    const std::vector<Case> cases = {
        {"no file", std::nullopt},
        {"upper case", "ABCDEF\n"},
        {"too short", "abc\n"},
        {"too long", "abcdefg\n"},
    };
    const std::string strExpected =
        "No valid access word: the file " + AccessWordFilePath().string() + " must hold six lower-case letters.";
    // Both links run the serial session.
    for (const int nConnectionType : {CONN_SERIAL, CONN_MODEM}) {
        WriteProfileInt(kProfConnectionType, nConnectionType);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.szName) + " on link " + std::to_string(nConnectionType));
            std::filesystem::remove(AccessWordFilePath());
            if (c.fileText) {
                std::filesystem::create_directories(AccessWordFilePath().parent_path());
                std::ofstream(AccessWordFilePath()) << *c.fileText;
            }
            const size_t nLinesBefore = m_frontEnd.MonitorLines().size();
            const JobResult result = m_runner.Run(5000);
            ASSERT_TRUE(result.bFinished);
            EXPECT_EQ(result.nResultCode, 1);
            EXPECT_FALSE(result.bTransferSuccess);
            const std::vector<std::string> lines = m_frontEnd.MonitorLines();
            EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(nLinesBefore), lines.end()),
                      std::vector<std::string>{strExpected});
        }
    }
}

TEST_F(SerialSessionTest, APortThatCannotBeSetUpIsClosedAgain) {
    ASSERT_TRUE(StoreAccessWord("qwerty"));
    int nMaster = -1;
    int nSlave = -1;
    char szSlave[128] = {};
    ASSERT_EQ(openpty(&nMaster, &nSlave, szSlave, nullptr, nullptr), 0);
    ::close(nSlave);
    const std::filesystem::path slave = szSlave;
    GetProfile().WriteProfileString(kSectionCom, "COM1", slave.string());

    g_nBaudIndex.store(kBaudRateCount);  // a rate the line cannot be set to
    const JobResult result = m_runner.Run(5000);
    ASSERT_TRUE(result.bFinished);
    EXPECT_TRUE(HasLine("Connecting to Serial port...Fail"));
    EXPECT_FALSE(HasLine("Accessing system."));
    // The device did open: it was the line settings that failed.
    std::ifstream trace(TraceFilePath());
    const std::string strTrace((std::istreambuf_iterator<char>(trace)), std::istreambuf_iterator<char>());
    EXPECT_NE(strTrace.find("SetState Error!"), std::string::npos);
    EXPECT_EQ(DescriptorsOn(slave), 0);
    ::close(nMaster);
}

}  // namespace
