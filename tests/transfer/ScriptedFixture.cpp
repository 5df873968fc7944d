#include "tests/transfer/ScriptedFixture.h"

#include <algorithm>
#include <cstdlib>

#include "links/JobState.h"
#include "links/Numbering.h"
#include "links/StatusLog.h"
#include "platform/ProfileKeys.h"
#include "tests/support/TextFiles.h"
#include "transfer/SenderPacing.h"

void ScriptedTest::SetUp() {
    SetClock(&m_clock);
    const ::testing::TestInfo* pInfo = ::testing::UnitTest::GetInstance()->current_test_info();
    m_dir = MakeScratchDir(pInfo->name());
    SetTraceLocation(m_dir.string(), "test");
    SetSenderTraits(kDbToolSenderTraits);
    WriteProfileInt(kProfConnectionType, CONN_SERIAL);
    WriteProfileInt(kProfSystemType, SYS_TKX900);
    WriteProfileInt(kProfBaudRate, 6);
    g_nBaudIndex.store(6);
    g_strVersion.Set("Unknown");
    g_bQueueMode.store(false);
    g_bCallConnected.store(true);
}

void ScriptedTest::TearDown() {
    SetClock(nullptr);
    g_bCallConnected.store(false);
    if (!HasFailure() && std::getenv("TKX_KEEP_TEST_DIRS") == nullptr) {
        std::error_code error;
        std::filesystem::remove_all(m_dir, error);
    }
}

void ScriptedTest::MakeDatabaseFile(uint32_t dwOffset, uint32_t dwSize, uint32_t dwFileSize) {
    m_dwOffset = dwOffset;
    m_dwSize = dwSize;
    m_original = RandomBytes(dwFileSize, dwOffset + dwSize);
    m_dbFile = m_dir / "job.usr";
    WriteWholeFile(m_dbFile, m_original);
    g_dwDBFileOffset.store(dwOffset);
    m_dwDBSize.store(dwSize);
}

Bytes ScriptedTest::BlockOf(const Bytes& file) const {
    const size_t nEnd = std::min<size_t>(file.size(), m_dwOffset + m_dwSize);
    return Bytes(file.begin() + std::min<size_t>(file.size(), m_dwOffset), file.begin() + nEnd);
}

int ScriptedTest::Run(CScriptedLink& link, TransferDirection direction, ZmodemResult& result, uint16_t wLinkCode) {
    const int nResult = RunZmodemOnLink(&link, m_dbFile.string(), wLinkCode, direction, result);
    EXPECT_FALSE(link.WatchdogFired()) << "the transfer did not end by itself";
    return nResult;
}

bool ScriptedTest::ShowedStatus(const std::string& strLine) const { return CountStatus(strLine) > 0; }

int ScriptedTest::CountStatus(const std::string& strLine) const {
    const std::vector<std::string> lines = StatusLines();
    return static_cast<int>(std::count(lines.begin(), lines.end(), strLine));
}

int ScriptedTest::CountTraceLines(const std::string& strText) {
    FlushTraceLines();
    const std::string strTrace = ReadText(TraceFilePath());
    int nCount = 0;
    for (size_t nAt = strTrace.find("]" + strText + "\n"); nAt != std::string::npos;
         nAt = strTrace.find("]" + strText + "\n", nAt + 1)) {
        ++nCount;
    }
    return nCount;
}

void ScriptedTest::ClearTraceFile() {
    FlushTraceLines();
    std::error_code error;
    std::filesystem::resize_file(TraceFilePath(), 0, error);
}
