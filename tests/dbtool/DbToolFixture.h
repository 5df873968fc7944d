// The common ground of the database tool's headless tests: an empty memory profile, a trace file in
// a fresh directory, a headless front end, and the job state as a fresh program has it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/HeadlessFrontEnd.h"
#include "tests/support/MemoryProfile.h"
#include "tests/support/ScopedGlobals.h"
#include "tests/support/TempDir.h"

// The job state as a fresh program has it.
void ResetJobStateForTests();

class DbToolTest : public ::testing::Test {
protected:
    DbToolTest();
    ~DbToolTest() override;

    // The whole trace file written so far ("" when there is none).
    std::string TraceText() const;

    // The process profile: empty at the start, and empty again after FreshProfile.
    CMemoryProfile& Profile() { return *m_pProfile; }
    CMemoryProfile& FreshProfile();

    CTempDir m_dir;
    CScopedTraceLocation m_trace;
    CScopedEnv m_configHome;  // the access word's file lives in the test's directory
    CHeadlessFrontEnd m_frontEnd;

private:
    CMemoryProfile* m_pProfile = nullptr;  // owned by the process profile slot
};
