// What the negotiation concludes from version texts: the model check, an upload's file check,
// Version Type and the two DB Size Type rules, as tables of cases with the user's exact texts.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "links/Numbering.h"
#include "links/SystemChecks.h"

namespace {

std::string Shown(const std::optional<std::string>& message) { return message.value_or("(passes)"); }

TEST(SystemChecksTest, ModelCheck) {
    struct Case {
        int nSystemType;
        std::string strVersion;
        std::string strExpected;
    };
    const std::vector<Case> cases = {
        {SYS_TKX900, "QV3x", "(passes)"},
        {SYS_TKX900, "QV8x", "(passes)"},
        {SYS_TKX900, "QV9x", "This is not TKX-900 system. Select the proper system again"},
        {SYS_TKX900EXP, "QV60", "(passes)"},
        {SYS_TKX900EXP, "QV62", "(passes)"},
        {SYS_TKX900EXP, "QV61", "This is not TKX-900 Exp system. Select the proper system again"},
        {SYS_TKX500, "QV91", "(passes)"},
        {SYS_TKX500, "QV66", "This is not TKX-500 system. Select the proper system again"},
        {SYS_TKX70, "QV66", "(passes)"},
        {SYS_TKX70, "QV67", "(passes)"},
        {SYS_TKX70, "QV68", "This is not TKX-70 system. Select the proper system again"},
        {SYS_OPALKORU, "QV84", "(passes)"},
        {SYS_OPALKORU, "QV88", "This is not OPAL KORU system. Select the proper system again"},
        {SYS_TKX80, "QV88", "(passes)"},
        {SYS_TKX80, "QV84", "This is not TKX-80 system. Select the proper system again"},
        {SYS_OPALKORUIP, "QV68", "(passes)"},
        {SYS_OPALKORUIP, "QV66", "This is not OPAL KORU IP system. Select the proper system again"},
        // A text too short for character 3 matches nothing that tests it.
        {SYS_TKX70, "QV6", "This is not TKX-70 system. Select the proper system again"},
        {SYS_TKX500, "QV9", "(passes)"},
        {SYS_TKX900, "", "This is not TKX-900 system. Select the proper system again"},
        // Outside 0 to 6 nothing is checked.
        {7, "nothing", "(passes)"},
        {-1, "nothing", "(passes)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.nSystemType) + " text \"" + c.strVersion + "\"");
        EXPECT_EQ(Shown(CheckSystemModel(ModelOfSystemType(SystemNumbering::Database, c.nSystemType), c.strVersion)),
                  c.strExpected);
    }
}

TEST(SystemChecksTest, UploadFileCheck) {
    struct Case {
        int nSystemType;
        std::string strFile;
        std::string strSystem;
        std::string strExpected;
    };
    const std::vector<Case> cases = {
        // The QV50P rule comes first, for every model.
        {SYS_TKX500, "QV90", "QV91", "You're not allowed to upload QV50P file to QV51P system"},
        {SYS_TKX70, "QV60", "QV61", "You're not allowed to upload QV50P file to QV51P system"},
        {SYS_TKX900, "QV30", "QV31", "You're not allowed to upload QV50P file to QV51P system"},

        {SYS_TKX900, "QV3x", "QV3x", "(passes)"},
        {SYS_TKX900, "QV8x", "QV8x", "(passes)"},
        {SYS_TKX900, "QV3x", "QV8x", "This is TKX-900 Hotel system. Select the Hotel file again"},
        {SYS_TKX900, "QV8x", "QV3x", "This is TKX-900 Office system. Select the Office file again"},
        {SYS_TKX900, "QV9x", "QV3x", "This is not the DB File of TKX-900 "},

        {SYS_TKX900EXP, "QV60", "QV60", "(passes)"},
        {SYS_TKX900EXP, "QV62", "QV62", "(passes)"},
        {SYS_TKX900EXP, "QV69", "QV62", "(passes)"},  // edition 2 takes any file with '6'
        {SYS_TKX900EXP, "QV62", "QV60", "This is not the DB File of TKX-900 Exp "},
        {SYS_TKX900EXP, "QV70", "QV62", "This is not the DB File of TKX-900 Exp "},

        {SYS_TKX500, "QV91", "QV91", "(passes)"},
        {SYS_TKX500, "QV80", "QV90", "This is not the DB File of TKX-500 "},
        {SYS_TKX500, "QV90", "QV92", "This is Hotel system. Select the Hotel file again"},
        {SYS_TKX500, "QV92", "QV90", "This is Office system. Select the Office file again"},

        {SYS_TKX70, "QV67", "QV66", "(passes)"},
        {SYS_TKX70, "QV68", "QV66", "This is not the DB File of TKX-70 "},
        {SYS_OPALKORU, "QV84", "QV84", "(passes)"},
        {SYS_OPALKORU, "QV88", "QV84", "This is not the DB File of OPAL KORU "},
        {SYS_TKX80, "QV88", "QV88", "(passes)"},
        {SYS_TKX80, "QV84", "QV88", "This is not the DB File of TKX-80 "},
        {SYS_OPALKORUIP, "QV68", "QV68", "(passes)"},
        {SYS_OPALKORUIP, "QV66", "QV68", "This is not the DB File of OPAL KORU IP "},
        // An empty file text (a header with no version) fits no model.
        {SYS_TKX80, "", "QV88", "This is not the DB File of TKX-80 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.nSystemType) + " file \"" + c.strFile + "\" system \"" +
                     c.strSystem + "\"");
        EXPECT_EQ(Shown(CheckUploadFile(c.nSystemType, c.strFile, c.strSystem)), c.strExpected);
    }
}

TEST(SystemChecksTest, VersionAndDbSizeTypes) {
    struct Case {
        std::string strVersion;
        int nSystemType;
        std::optional<int> versionType;
        int nSerialSize;
        int nTcpSize;
    };
    const std::vector<Case> cases = {
        {"QV900010", SYS_TKX500, 0, 0, 0},
        {"QV9100C0", SYS_TKX500, 1, 1, 1},
        {"QV9200A0", SYS_TKX500, std::nullopt, 0, 0},
        {"QV6600B0", SYS_TKX70, std::nullopt, 0, 0},
        {"QV6600C08", SYS_TKX70, std::nullopt, 1, 2},  // 'C' and '8' at 8: TCP 2, serial 1
        {"QV66003x7", SYS_TKX70, std::nullopt, 1, 2},
        {"QV8000C01", SYS_TKX900, std::nullopt, 1, 3},  // TKX-900 Hotel
        {"QV8000C01", SYS_TKX500, std::nullopt, 1, 1},
        {"QV3000C01", SYS_TKX900, std::nullopt, 1, 1},
        {"QV6600Z0", SYS_TKX70, std::nullopt, 1, 0},  // any other character: TCP 0, serial 1
        {"QV66", SYS_TKX70, std::nullopt, 1, 0},      // too short for character 6
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strVersion);
        EXPECT_EQ(VersionTypeOf(c.strVersion), c.versionType);
        EXPECT_EQ(SerialDbSizeType(c.strVersion, c.nSystemType), c.nSerialSize);
        EXPECT_EQ(TcpDbSizeType(c.strVersion, c.nSystemType), c.nTcpSize);
    }
}

}  // namespace
