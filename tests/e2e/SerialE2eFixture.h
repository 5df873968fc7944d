// End-to-end jobs over the serial link: the simulated system on a fresh pty of its own, the profile
// pointing COM1 at the pty's slave, and a whole job of the database tool run through the headless
// job runner, in real time, under a watchdog. At the end of every test nothing the job left behind
// (trace file, status lines, profile) may hold the access word or the administrator password.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "links/JobState.h"
#include "links/Numbering.h"
#include "sim/SimSystem.h"
#include "tests/support/HeadlessFrontEnd.h"
#include "tests/support/HeadlessJobRunner.h"
#include "tests/support/PauseRecordingClock.h"
#include "tests/support/ScopedGlobals.h"
#include "tests/support/TempDir.h"

using Bytes = std::vector<uint8_t>;

inline constexpr char kE2eAccessWord[] = "kqvmzt";
inline const AdminPassword kE2ePassword = {'W', 'q', '%', 'z'};
inline constexpr int kJobTimeLimitMs = 90000;
inline constexpr int kE2eBaudIndex = 4;

// Ends the test process when a test runs past its limit, so that a hung job never hangs the suite.
class CE2eWatchdog {
public:
    explicit CE2eWatchdog(std::chrono::milliseconds limit);
    ~CE2eWatchdog();
    CE2eWatchdog(const CE2eWatchdog&) = delete;
    CE2eWatchdog& operator=(const CE2eWatchdog&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bDone = false;
    std::thread m_thread;
};

struct SerialJob {
    int nSystemType = 3;
    int nUpDownSelect = 0;  // 0 upload, 1 download
    int nDbRange = 0;
    int nResetCheck = 0;
    int nConnectionType = CONN_SERIAL;  // CONN_MODEM runs the serial session on a modem call
};

class SerialE2eTest : public ::testing::Test {
protected:
    SerialE2eTest();
    ~SerialE2eTest() override;
    void TearDown() override;

    // A configuration for the model with this fixture's secrets.
    SimConfig SystemConfig(int nSystemType) const;
    // Starts the system and points COM1 at its line.
    void StartSystem(const SimConfig& config);
    // The job's file: a valid header with the version text, then the image.
    void WriteUploadFile(const std::string& strVersion, const Bytes& image);
    JobResult RunJob(const SerialJob& job);
    // The system's record of the job once it has ended.
    SimSessionRecord EndedRecord();

    std::filesystem::path DbFile() const { return m_dir.Path() / "job.usr"; }
    Bytes FileBytes() const;
    std::string TraceText() const;
    std::vector<std::string> Lines() const { return m_frontEnd.MonitorLines(); }
    bool HasLine(const std::string& strLine) const;
    // The status lines hold these one after another (others may stand between).
    bool LinesInOrder(const std::vector<std::string>& expected) const;
    // The last status lines are exactly these.
    void ExpectLastLines(const std::vector<std::string>& expected) const;

    CE2eWatchdog m_watchdog{std::chrono::milliseconds(3 * kJobTimeLimitMs)};
    CTempDir m_dir;
    CScopedEnv m_xdg;
    CScopedTraceLocation m_traceLocation;
    CHeadlessFrontEnd m_frontEnd;
    CPauseRecordingClock m_clock{m_frontEnd};
    CScopedClock m_useClock{m_clock};
    CHeadlessJobRunner m_runner{m_frontEnd};
    std::unique_ptr<CSimSystem> m_pSim;
};

Bytes RandomImage(size_t nSize, uint32_t dwSeed);
uint8_t Flag1Of(const Bytes& file);
std::string TextAt(const Bytes& file, size_t nOffset, size_t nLength);
