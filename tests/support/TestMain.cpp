// The main of every test executable: before any test runs, the profile folder (XDG_CONFIG_HOME) and
// the trace file's folder point into a scratch directory of this run, so that no test reads or
// writes the user's real settings or leaves trace files behind.
#include <gtest/gtest.h>

#include <cstdlib>

#include "links/StatusLog.h"
#include "tests/support/TempDir.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const CTempDir scratch;
    const std::filesystem::path config = scratch.Path() / "config";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    SetTraceLocation(scratch.Path().string(), "00000000");
    return RUN_ALL_TESTS();
}
