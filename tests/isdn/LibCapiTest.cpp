// The real libcapi20, on a machine without an ISDN controller: it loads and answers "not installed",
// which the session reports as its result 4, before it registers anything.
#include <gtest/gtest.h>

#include <fstream>

#include "isdn/CapiDriver.h"
#include "isdn/CapiFunctions.h"
#include "isdn/CapiMessage.h"
#include "isdn/ConnectionManager.h"
#include "tests/support/ScopedGlobals.h"
#include "tests/support/TempDir.h"

namespace {

TEST(LibCapi, WithoutAControllerItReportsNotInstalled) {
    // The library reads its settings from $HOME/.capi20rc: no remote server, and quiet.
    const CTempDir home;
    std::ofstream(home.Path() / ".capi20rc") << "TRACELEVEL 0\n";
    const CScopedEnv scopedHome("HOME", home.Path().string());
    SetCapiDriver(nullptr);

    EXPECT_NE(GetCapiDriver().IsInstalled(), CAPI_NOERROR);
    EXPECT_FALSE(CapiInstalled());
    uint8_t abVersion[4] = {};
    CapiGetVersion(abVersion);  // asked, its answer not used
    EXPECT_EQ(RegisterCAPI(), 0);
    EXPECT_EQ(g_wApplId, 0);
    ReleaseCAPI();
}

}  // namespace
