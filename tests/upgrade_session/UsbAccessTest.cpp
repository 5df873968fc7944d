// The USB access step of each tool against a device that takes no write: the database tool tries
// Enter three times (a limit of its own: the device would otherwise be tried for ever), the
// upgrade tool gives up at the first failed Enter. Each failed write leaves a "Write Error" trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "links/JobState.h"
#include "links/UsbTransport.h"
#include "tests/support/FastClock.h"
#include "tests/support/HeadlessFrontEnd.h"
#include "tests/support/MemoryProfile.h"
#include "tests/support/ScopedGlobals.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextFiles.h"
#include "tests/support/UsbTestDevice.h"
#include "upgrade/session/UpgradeSteps.h"

namespace {

TEST(UsbAccessTest, ADeviceThatTakesNoWriteEndsTheAccessStep) {
    struct Case {
        const char* szName;
        const CPacketLinkTraits& traits;
        const UsbAccessTraits& access;
        long nWrites;
        std::string strLine;
    };
    const Case cases[] = {
        {"dbxfer", kUsbLinkTraits, kDbUsbAccess, 3, "..sending ENTER fail"},
        {"swxfer", kUsbUpgradeLinkTraits, kUpgradeUsbAccess, 1, "..sending password fail"},
    };
    for (const Case& c : cases) {
        CFastClock clock;
        CScopedMemoryProfile profile;
        CTempDir dir;
        CScopedTraceLocation trace(dir.Path().string(), "00000000");
        CHeadlessFrontEnd frontEnd;
        CTestUsbDevice system((dir.Path() / "device").string());
        g_bUsbDetached.store(false);
        CUsbDevice device;
        ASSERT_EQ(device.Open(), 0) << c.szName;
        system.Accept();
        ASSERT_TRUE(system.Remove(device.Handle())) << c.szName;

        CUsbPacketLink link(device, "qwerty", c.traits, c.access);
        EXPECT_FALSE(USB_AccessSystem(link)) << c.szName;
        const std::vector<std::string> lines = frontEnd.MonitorLines();
        EXPECT_EQ(lines, std::vector<std::string>{c.strLine}) << c.szName;
        const std::vector<std::string> traceLines = TraceLineTexts(ReadText(TraceFilePath()));
        EXPECT_EQ(std::count(traceLines.begin(), traceLines.end(), "Write Error"), c.nWrites) << c.szName;
    }
}

}  // namespace
