#include "tests/dbtool/DbToolFixture.h"

#include <fstream>
#include <sstream>

#include "links/JobState.h"

void ResetJobStateForTests() {
    g_nWizardStep.store(0);
    g_nResultCode.store(0);
    g_bBusy.store(false);
    g_bTransferSuccess.store(false);
    g_bUserAbort.store(false);
    g_nResetCheck.store(0);
    g_strDBFileName.Set("");
    g_strDestination.Set("");
    g_strSystemName.Set("");
    g_strVersion.Set("");
    g_strStatus.Set("");
    g_nPortIndex.store(0);
    g_nBaudIndex.store(0);
    g_abAdminPassword.Set(AdminPassword{});
    g_dwTotalBytes.store(0);
    g_dwCurrentBytes.store(0);
    g_nRetryCount.store(0);
    g_dwProgressTotal.store(0);
    g_evStart.ResetEvent();
}

DbToolTest::DbToolTest()
    : m_trace(m_dir.Path().string(), "01030805"), m_configHome("XDG_CONFIG_HOME", (m_dir.Path() / "config").string()) {
    FreshProfile();
    ResetJobStateForTests();
}

DbToolTest::~DbToolTest() {
    ResetJobStateForTests();
    SetProfile(nullptr);
}

CMemoryProfile& DbToolTest::FreshProfile() {
    auto pProfile = std::make_unique<CMemoryProfile>();
    m_pProfile = pProfile.get();
    SetProfile(std::move(pProfile));
    return *m_pProfile;
}

std::string DbToolTest::TraceText() const {
    std::ifstream file(TraceFilePath());
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}
