// End-to-end jobs over the LAN link: the simulated system listening on ports 5002 and 9777 of a
// fresh loopback address of the test's own, the destination pointing at it, and a whole job of the
// database tool run through the headless job runner, in real time, under a watchdog. At the end of
// every test nothing the job left behind (trace file, status lines, profile) may hold the
// administrator password.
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
#include "tests/support/PauseRecordingClock.h"
#include "tests/support/ScopedGlobals.h"
#include "tests/support/TempDir.h"

inline const AdminPassword kLanPassword = {'7', 'j', 'Q', '#'};
inline constexpr int kLanJobLimitMs = 90000;

struct LanJob {
    int nSystemType = 3;
    int nUpDownSelect = 0;  // 0 upload, 1 download
    int nDbRange = 0;
    int nResetCheck = 0;
};

class TcpE2eTest : public ::testing::Test {
protected:
    TcpE2eTest();
    ~TcpE2eTest() override;
    void TearDown() override;

    // A configuration of the LAN line on a fresh address, for the model and version text.
    SimConfig SystemConfig(int nSystemType, const std::string& strVersion = std::string(),
                           SimFault eFault = SimFault::None) const;
    // Starts the system and makes its address the job's destination.
    void StartSystem(const SimConfig& config);
    // The job's upload file: a valid header with the version text, then the image.
    void WriteUploadFile(const std::string& strVersion, const Bytes& image);
    JobResult RunJob(const LanJob& job);
    // The system's record of the job once it has ended.
    SimSessionRecord EndedRecord();

    std::filesystem::path DbFile() const { return m_dir.Path() / "lan.usr"; }
    Bytes FileBytes() const;
    std::string TraceText() const;
    std::vector<std::string> Lines() const { return m_frontEnd.MonitorLines(); }
    bool HasLine(const std::string& strLine) const;
    // The status lines hold these one after another (others may stand between).
    bool LinesInOrder(const std::vector<std::string>& expected) const;
    void ExpectLastLines(const std::vector<std::string>& expected) const;

    CE2eWatchdog m_watchdog{std::chrono::milliseconds(3 * kLanJobLimitMs)};
    CTempDir m_dir;
    CScopedEnv m_xdg;
    CScopedTraceLocation m_traceLocation;
    CHeadlessFrontEnd m_frontEnd;
    CPauseRecordingClock m_clock{m_frontEnd};
    CScopedClock m_useClock{m_clock};
    CHeadlessJobRunner m_runner{m_frontEnd};
    std::unique_ptr<CSimSystem> m_pSim;
};
