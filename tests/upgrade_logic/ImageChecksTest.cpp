// The image checks: which base names fit each model, how a path is cut to its base name, and the
// tag at the head of the file.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "upgrade/logic/ImageChecks.h"

namespace {

TEST(ImageChecksTest, BaseNameRuleOfEachModel) {
    struct Case {
        Model model;
        const char* szName;
        bool bFits;
    };
    const Case cases[] = {
        {Model::TKX900, "30AB.BIN", true},
        {Model::TKX900, "80AB.bin", true},
        {Model::TKX900, "90AB.bin", false},
        {Model::TKX900, "38AB.bin", false},
        {Model::TKX900, "3", false},
        {Model::TKX500, "90x.bin", true},
        {Model::TKX500, "92x.bin", true},
        {Model::TKX500, "91x.bin", false},
        {Model::TKX500, "60x.bin", false},
        {Model::TKX900Exp, "60x.bin", true},
        {Model::TKX900Exp, "62x.bin", true},
        {Model::TKX900Exp, "90x.bin", false},
        {Model::TKX70, "AB66X.bin", true},
        {Model::TKX70, "AB67X.bin", true},
        {Model::TKX70, "AB6.bin", false},  // character 3 is '.'
        {Model::TKX70, "AB68.bin", false},
        {Model::TKX70, "AB6", false},      // too short for the rule
        {Model::OpalKoru, "xx84.bin", true},
        {Model::OpalKoru, "xx48.bin", false},
        {Model::TKX80, "xx88.bin", true},
        {Model::TKX80, "xx84.bin", false},
        {Model::OpalKoruIp, "xx68.bin", true},
        {Model::OpalKoruIp, "xx6", false},
        {Model::OpalKoruIp, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        EXPECT_EQ(ImageNameFitsModel(c.szName, c.model), c.bFits);
    }
}

TEST(ImageChecksTest, PathIsJudgedByItsBaseName) {
    struct Case {
        const char* szPath;
        const char* szBaseName;
    };
    const Case cases[] = {
        {"C:\\IMG\\30AB.BIN", "30AB.BIN"},
        {"C:30AB.BIN", "30AB.BIN"},
        {"/home/tech/images/30AB.BIN", "30AB.BIN"},
        {"/home/80xx/90AB.bin", "90AB.bin"},  // the folder's name does not count
        {"30AB.BIN", "30AB.BIN"},
        {"images/", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szPath);
        EXPECT_EQ(ImageBaseName(c.szPath), c.szBaseName);
    }
    EXPECT_FALSE(ImageNameFitsModel(ImageBaseName("/home/80xx/90AB.bin"), Model::TKX900));
}

TEST(ImageChecksTest, RefusalTextNamesTheModel) {
    EXPECT_EQ(WrongModelImageText(Model::TKX900), "This isn't TKX-900 System Binary File.");
    EXPECT_EQ(WrongModelImageText(Model::TKX900Exp), "This isn't TKX-900 Exp System Binary File.");
    EXPECT_EQ(WrongModelImageText(Model::OpalKoruIp), "This isn't OPAL KORU IP System Binary File.");
}

TEST(ImageChecksTest, TagIsTheFirstEightBytes) {
    struct Case {
        std::string strBytes;
        bool bTagged;
    };
    const Case cases[] = {
        {"QWRTZMLK", true},
        {"QWRTZMLK\x00\x01rest", true},
        {"QWRTZML", false},       // one byte short
        {"", false},
        {"qwrtzmlk", false},      // compared exactly
        {"XQWRTZMLK", false},
        {std::string("QWRTZML\0", 8), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strBytes);
        const std::vector<uint8_t> abBytes(c.strBytes.begin(), c.strBytes.end());
        EXPECT_EQ(HasImageTag(abBytes.data(), abBytes.size()), c.bTagged);
    }
}

}  // namespace
