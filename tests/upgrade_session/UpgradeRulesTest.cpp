// The upgrade tool's rules that need no system: its frame length rule, the image checksum and
// the TRVU module question.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "links/Frames.h"
#include "links/StatusLog.h"
#include "tests/support/HeadlessFrontEnd.h"
#include "tests/support/ScopedGlobals.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextFiles.h"
#include "upgrade/session/ImageChecksum.h"
#include "upgrade/session/UpgradeNegotiation.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The database tool's frames are never complete for the upgrade tool, and the upgrade's own are
// complete for both.
TEST(UpgradeRulesTest, TheFrameLengthRuleKnowsOnlyTheUpgradesClasses) {
    struct Case {
        const char* szName;
        Bytes frame;
        bool bUpgrade;
        bool bDb;
    };
    const std::vector<Case> cases = {
        {"CHECKSUM_ACK", {0x02, 0x11, 0x11, 0x01, 0x11, 0x03}, true, true},
        {"CHECKSUM_NACK", {0x02, 0x11, 0x12, 0x01, 0x11, 0x03}, true, true},
        {"RESTART_ACK", {0x02, 0x11, 0x14, 0x01, 0x10, 0x03}, true, true},
        {"FLASH_UP_ACK", {0x02, 0x11, 0x19, 0x03}, true, true},
        {"VERSION_INF", {0x02, 0x10, 0x15, 0x02, 'Q', 'V', 0x03}, true, true},
        {"START_ACK", {0x02, 0x10, 0x17, 0x01, 0x11, 0x03}, true, true},
        // DATABASE_RES carries data for the database tool only: 4 bytes for the upgrade tool.
        {"DATABASE_RES as data", {0x02, 0x10, 0x22, 0x01, 0x00, 0x03}, false, true},
        {"DATABASE_RES bare", {0x02, 0x10, 0x22, 0x03}, true, false},
        {"upload class", {0x02, 0x12, 0x11, 0x01, 0x11, 0x03}, false, true},
        {"download class", {0x02, 0x13, 0x19, 0x03}, false, true},
        {"FLASH_UP_ACK cut short", {0x02, 0x11, 0x19}, false, false},
    };
    for (const Case& c : cases) {
        const int nLength = static_cast<int>(c.frame.size());
        EXPECT_EQ(IsCompletePacket(c.frame.data(), nLength, kUpgradeFrameRule), c.bUpgrade) << c.szName;
        EXPECT_EQ(IsCompletePacket(c.frame.data(), nLength, kDbFrameRule), c.bDb) << c.szName;
    }
}

class ImageChecksumTest : public ::testing::Test {
protected:
    std::string Write(const Bytes& bytes) {
        const std::filesystem::path path = m_dir.Path() / "image.bin";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return path.string();
    }
    CTempDir m_dir;
    CScopedTraceLocation m_trace{m_dir.Path().string(), "00000000"};
    CHeadlessFrontEnd m_frontEnd;
};

TEST_F(ImageChecksumTest, TheSumOfEveryByteWraps) {
    struct Case {
        Bytes bytes;
        uint16_t wSum;
    };
    Bytes large(5000, 0x80);  // more than two of the 2000-byte pieces
    for (const Case& c : {Case{Bytes(300, 0xFF), 0x2AD4}, Case{Bytes{}, 0}, Case{Bytes{1, 2, 3}, 6},
                          Case{large, static_cast<uint16_t>(5000 * 0x80)}}) {
        uint16_t wSum = 0xBEEF;
        ASSERT_TRUE(CalcImageChecksum(Write(c.bytes), wSum));
        EXPECT_EQ(wSum, c.wSum) << c.bytes.size() << " bytes";
    }
}

// The byte count first, then the sum; nothing of the database file's block checksum.
TEST_F(ImageChecksumTest, TheByteCountAndThenTheSumAreTraced) {
    uint16_t wSum = 0;
    ASSERT_TRUE(CalcImageChecksum(Write(Bytes(4500, 0x01)), wSum));
    const std::vector<std::string> lines = TraceLineTexts(ReadText(TraceFilePath()));
    EXPECT_EQ(lines, (std::vector<std::string>{"Calculate cheksum ... Total 4500 bytes, Final 0 bytes :",
                                               "dwSum(wChecksum) = 1194(1194)"}));
}

// A missing image, and one that opens but cannot be read (a folder): no sum line of any value.
TEST_F(ImageChecksumTest, AnUnreadableImageHasNoSum) {
    for (const std::filesystem::path& path : {m_dir.Path() / "missing.bin", m_dir.Path()}) {
        uint16_t wSum = 0;
        EXPECT_FALSE(CalcImageChecksum(path.string(), wSum)) << path;
        const std::vector<std::string> lines = m_frontEnd.MonitorLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), " File Open Error........\n ") << path;
        FlushTraceLines();
        for (const std::string& strLine : TraceLineTexts(ReadText(TraceFilePath()))) {
            EXPECT_EQ(strLine.find("dwSum"), std::string::npos) << path << ": " << strLine;
        }
    }
}

TEST(UpgradeRulesTest, TheModuleQuestionIsAskedForTkx500Ver3Texts) {
    struct Case {
        const char* szVersion;
        bool bAsked;
    };
    for (const Case& c : {Case{"QV90P-B..3", true}, Case{"QV90P-2..F", true}, Case{"QV90P-B..G", false},
                          Case{"QV90P-3..3", false}, Case{"QV60P-B..3", false}, Case{"QV90P-B..\x90", true},
                          Case{"QV90P-B..", false}, Case{"QV90P-B..3xyz", true}}) {
        EXPECT_EQ(NeedsModuleWarning(c.szVersion), c.bAsked) << c.szVersion;
    }
}

}  // namespace
