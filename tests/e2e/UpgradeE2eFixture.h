// End-to-end upgrades: the upgrade tool's session thread against the simulated system (a pty of its
// own, or a fresh loopback address), a software image with its tag, and a whole job run through the
// headless job runner in real time under a watchdog. At the end of every test nothing the job left
// behind (trace file, status lines, profile) may hold the access word or the administrator password.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "links/JobState.h"
#include "sim/SimSystem.h"
#include "tests/e2e/SerialE2eFixture.h"
#include "tests/support/HeadlessFrontEnd.h"
#include "tests/support/HeadlessJobRunner.h"
#include "tests/support/ScopedGlobals.h"
#include "tests/support/TempDir.h"

inline constexpr int kUpgradeJobLimitMs = 150000;

// The running tool's ZMODEM sender for the test's life.
class CScopedUpgradeTool {
public:
    CScopedUpgradeTool();
    ~CScopedUpgradeTool();
    CScopedUpgradeTool(const CScopedUpgradeTool&) = delete;
    CScopedUpgradeTool& operator=(const CScopedUpgradeTool&) = delete;

private:
    CScopedToolTraits m_traits;
};

class UpgradeE2eTest : public ::testing::Test {
protected:
    UpgradeE2eTest();
    ~UpgradeE2eTest() override;
    void TearDown() override;

    // The system as the simulated system numbers its models (the database tool's numbering).
    SimConfig SerialConfig(int nSimSystemType) const;
    SimConfig LanConfig(int nSimSystemType, SimFault eFault = SimFault::None) const;
    // Starts the system and points COM1 or the destination at it.
    void StartSystem(const SimConfig& config);
    // An image file of nSize bytes: the tag, then pseudo-random bytes.
    Bytes WriteImage(size_t nSize);
    // nSystemType in the upgrade tool's numbering.
    JobResult RunUpgrade(int nConnectionType, int nSystemType);
    SimSessionRecord EndedRecord();

    std::string TraceText() const;
    std::vector<std::string> Lines() const { return m_frontEnd.MonitorLines(); }
    int Count(const std::string& strLine) const;
    bool LinesInOrder(const std::vector<std::string>& expected) const;
    void ExpectLastLines(const std::vector<std::string>& expected) const { ExpectLastLinesOf(Lines(), expected); }
    static void ExpectLastLinesOf(const std::vector<std::string>& lines, const std::vector<std::string>& expected);
    std::filesystem::path ImageFile() const { return m_dir.Path() / "66KQ.BIN"; }

    CScopedUpgradeTool m_tool;
    CE2eWatchdog m_watchdog{std::chrono::milliseconds(2 * kUpgradeJobLimitMs)};
    CTempDir m_dir;
    CScopedEnv m_xdg;
    CScopedTraceLocation m_traceLocation;
    CHeadlessFrontEnd m_frontEnd;
    CHeadlessJobRunner m_runner;
    std::unique_ptr<CSimSystem> m_pSim;
};

// The 16-bit wrapping sum of the bytes.
uint16_t SumOf(const Bytes& bytes);
