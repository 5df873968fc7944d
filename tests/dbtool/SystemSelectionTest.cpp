// System Selection and Connection Type: what they check, what they refuse and what they store.
#include <gtest/gtest.h>

#include "dbtool/logic/ConnectionType.h"
#include "dbtool/logic/SystemSelection.h"
#include "links/JobState.h"
#include "links/Numbering.h"
#include "platform/ProfileKeys.h"
#include "tests/dbtool/DbToolFixture.h"
#include "ui/logic/WizardLoop.h"

namespace {

class SystemSelectionTest : public DbToolTest {};

TEST_F(SystemSelectionTest, OpensWithTheStoredModelAndNeverWithNone) {
    struct Case {
        std::optional<int> nStored;
        int nChecked;
    };
    // A damaged System Type checks TKX-900, so OK cannot store an empty selection (-1).
    const Case cases[] = {{std::nullopt, 0}, {0, 0}, {3, 3}, {6, 6}, {-1, 0}, {7, 0}, {1000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nStored.value_or(-99));
        FreshProfile();
        if (c.nStored) {
            WriteProfileInt(kProfSystemType, *c.nStored);
        }
        CSystemSelectionModel model;
        model.OnInitDialog();
        EXPECT_EQ(model.m_nSystemType, c.nChecked);
        model.OnOK(model.m_nSystemType);
        EXPECT_EQ(ReadProfileInt(kProfSystemType, -99), c.nChecked);
    }
}

TEST_F(SystemSelectionTest, OkStoresTheModelAndResetsTheLayoutValues) {
    for (int nModel = 0; nModel < kSystemTypeCount; ++nModel) {
        SCOPED_TRACE(nModel);
        FreshProfile();
        WriteProfileInt(kProfVersionType, 1);
        WriteProfileInt(kProfDBSizeType, 3);
        CSystemSelectionModel model;
        model.OnInitDialog();
        model.OnOK(nModel);
        EXPECT_EQ(ReadProfileInt(kProfSystemType), nModel);
        // Only TKX-500 resets the Version Type; every model resets the DB Size Type.
        EXPECT_EQ(ReadProfileInt(kProfVersionType), nModel == SYS_TKX500 ? 0 : 1);
        EXPECT_EQ(ReadProfileInt(kProfDBSizeType), 0);
        EXPECT_EQ(g_nWizardStep.load(), STEP_CONNECTION_TYPE);
    }
}

TEST_F(SystemSelectionTest, CancelEndsTheProgramAndStoresNothing) {
    CSystemSelectionModel model;
    model.OnInitDialog();
    model.OnCancel();
    EXPECT_EQ(g_nWizardStep.load(), STEP_EXIT);
    EXPECT_FALSE(Profile().Has(kSectionInformation, "System Type"));
}

class ConnectionTypeTest : public DbToolTest {};

TEST_F(ConnectionTypeTest, OpensWithTheStoredChoices) {
    struct Case {
        std::optional<int> nLink;
        std::optional<int> nDirection;
        int nCheckedLink;
        int nCheckedDirection;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, CONN_ISDN, 0},
        {CONN_USB, 1, CONN_USB, 1},
        {CONN_SERIAL, 0, CONN_SERIAL, 0},
        {5, 2, CONN_ISDN, 0},  // damaged values check the first button of each group
        {-1, -1, CONN_ISDN, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nLink.value_or(-99));
        FreshProfile();
        if (c.nLink) {
            WriteProfileInt(kProfConnectionType, *c.nLink);
        }
        if (c.nDirection) {
            WriteProfileInt(kProfUpDownSelect, *c.nDirection);
        }
        CConnectionTypeModel model;
        model.OnInitDialog();
        EXPECT_EQ(model.m_nConnectionType, c.nCheckedLink);
        EXPECT_EQ(model.m_nUpDownSelect, c.nCheckedDirection);
    }
}

TEST_F(ConnectionTypeTest, SelectRefusesTheLinksAModelDoesNotHave) {
    const char* kTkx80 = kTkx80NotSupportedText;
    const char* kKoruIp = kOpalKoruIpNotSupportedText;
    struct Case {
        int nSystemType;
        int nLink;
        const char* szRefusal;  // nullptr: accepted
    };
    const Case cases[] = {
        {SYS_TKX80, CONN_ISDN, kTkx80},       {SYS_TKX80, CONN_USB, kTkx80},
        {SYS_TKX80, CONN_TCP, nullptr},       {SYS_TKX80, CONN_SERIAL, nullptr},
        {SYS_TKX80, CONN_MODEM, nullptr},     {SYS_OPALKORUIP, CONN_ISDN, kKoruIp},
        {SYS_OPALKORUIP, CONN_USB, kKoruIp},  {SYS_OPALKORUIP, CONN_SERIAL, nullptr},
        {SYS_TKX900, CONN_ISDN, nullptr},     {SYS_TKX900, CONN_USB, nullptr},
        {SYS_OPALKORU, CONN_USB, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "model " << c.nSystemType << " link " << c.nLink);
        CMemoryProfile& profile = FreshProfile();
        WriteProfileInt(kProfSystemType, c.nSystemType);
        g_nWizardStep.store(STEP_CONNECTION_TYPE);
        CConnectionTypeModel model;
        model.OnInitDialog();
        const std::optional<std::string> refusal = model.OnOK(c.nLink, 1);
        if (c.szRefusal != nullptr) {
            ASSERT_TRUE(refusal.has_value());
            EXPECT_EQ(*refusal, c.szRefusal);
            EXPECT_EQ(g_nWizardStep.load(), STEP_CONNECTION_TYPE);
            EXPECT_FALSE(profile.Has(kSectionInformation, "Connection Type"));
            EXPECT_FALSE(profile.Has(kSectionInformation, "UpDown Select"));
        } else {
            EXPECT_FALSE(refusal.has_value());
            EXPECT_EQ(ReadProfileInt(kProfConnectionType), c.nLink);
            EXPECT_EQ(ReadProfileInt(kProfUpDownSelect), 1);
            EXPECT_EQ(g_nWizardStep.load(), STEP_USER_INFO);
        }
    }
}

TEST_F(ConnectionTypeTest, RefusedLinkThenAnotherOnePasses) {
    WriteProfileInt(kProfSystemType, SYS_TKX80);
    CConnectionTypeModel model;
    model.OnInitDialog();
    EXPECT_TRUE(model.OnOK(CONN_USB, 0).has_value());
    EXPECT_FALSE(model.OnOK(CONN_TCP, 0).has_value());
    EXPECT_EQ(ReadProfileInt(kProfConnectionType), CONN_TCP);
}

TEST_F(ConnectionTypeTest, TerminateEndsTheProgram) {
    CConnectionTypeModel model;
    model.OnInitDialog();
    model.OnCancel();
    EXPECT_EQ(g_nWizardStep.load(), STEP_EXIT);
}

}  // namespace
