// Both tools' System Type numbers name the same seven models, and every model test (the model
// check, the fast-path choice) gives the same answer for a model whichever tool's number it came
// from.
#include <gtest/gtest.h>

#include <string>

#include "links/Model.h"
#include "links/Numbering.h"
#include "links/SystemChecks.h"
#include "platform/ProfileKeys.h"
#include "platform/ToolTraits.h"
#include "tests/support/MemoryProfile.h"
#include "tests/support/ScopedGlobals.h"
#include "transfer/FastPathChoice.h"

namespace {

struct ModelRow {
    Model model;
    int nDbType;
    int nUpgradeType;
    const char* szOwnVersion;      // a version text of the model's systems
    const char* szForeignVersion;  // one of another model
    bool bFastPathOnNewSystems;    // a LAN fast path for a text with '3' at index 6
};

constexpr ModelRow kModels[] = {
    {Model::TKX900, 0, 0, "QV30P-31.20", "QV90P-31.20", true},
    {Model::TKX900Exp, 1, 2, "QV60P-31.20", "QV30P-31.20", true},
    {Model::TKX500, 2, 1, "QV90P-31.20", "QV60P-31.20", true},
    {Model::TKX70, 3, 3, "QV66P-31.20", "QV84P-31.20", true},
    {Model::OpalKoru, 4, 4, "QV84P-31.20", "QV88P-31.20", true},
    {Model::TKX80, 5, 5, "QV88P-31.20", "QV68P-31.20", true},
    {Model::OpalKoruIp, 6, 6, "QV68P-31.20", "QV66P-31.20", true},
};

TEST(ModelNumberingTest, BothToolsNumbersNameTheSameModelsAndChecks) {
    for (const ModelRow& row : kModels) {
        SCOPED_TRACE("db " + std::to_string(row.nDbType) + ", upgrade " + std::to_string(row.nUpgradeType));
        const std::optional<Model> fromDb = ModelOfSystemType(SystemNumbering::Database, row.nDbType);
        const std::optional<Model> fromUpgrade = ModelOfSystemType(SystemNumbering::Upgrade, row.nUpgradeType);
        ASSERT_EQ(fromDb, row.model);
        ASSERT_EQ(fromUpgrade, row.model);
        EXPECT_EQ(SystemTypeOfModel(SystemNumbering::Database, row.model), row.nDbType);
        EXPECT_EQ(SystemTypeOfModel(SystemNumbering::Upgrade, row.model), row.nUpgradeType);

        EXPECT_EQ(CheckSystemModel(fromDb, row.szOwnVersion), std::nullopt);
        EXPECT_NE(CheckSystemModel(fromUpgrade, row.szForeignVersion), std::nullopt);
        EXPECT_EQ(CheckSystemModel(fromDb, row.szForeignVersion), CheckSystemModel(fromUpgrade, row.szForeignVersion));
        EXPECT_EQ(IsFastPathTaken(LINK_LAN, fromUpgrade, row.szOwnVersion), row.bFastPathOnNewSystems);
        EXPECT_EQ(IsFastPathTaken(LINK_LAN, fromDb, "QV00P-A1.20"), IsFastPathTaken(LINK_LAN, fromUpgrade, "QV00P-A1.20"));
    }
    // Outside 0 to 6 there is no model, and nothing is checked.
    for (const int nType : {-1, 7}) {
        EXPECT_EQ(ModelOfSystemType(SystemNumbering::Upgrade, nType), std::nullopt);
        EXPECT_EQ(CheckSystemModel(ModelOfSystemType(SystemNumbering::Database, nType), "anything"), std::nullopt);
    }
}

// The profile's number is read with the running tool's numbering.
TEST(ModelNumberingTest, TheProfileIsReadWithTheRunningToolsNumbering) {
    CScopedMemoryProfile profile;
    WriteProfileInt(kProfSystemType, 1);
    EXPECT_EQ(ProfileModel(), Model::TKX900Exp);
    CScopedToolTraits upgrade(kUpgradeToolTraits);
    EXPECT_EQ(ProfileModel(), Model::TKX500);
}

}  // namespace
