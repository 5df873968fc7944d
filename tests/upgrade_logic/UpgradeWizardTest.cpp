// The upgrade tool's first two steps: the model (its numbering, the board warning once per run in
// the system's language) and the link (the hints, the links a model does not have).
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "links/JobState.h"
#include "links/Numbering.h"
#include "platform/ProfileKeys.h"
#include "tests/upgrade_logic/UpgradeLogicFixture.h"
#include "ui/logic/WizardLoop.h"
#include "upgrade/logic/BoardWarning.h"
#include "upgrade/logic/UpgradeConnectionType.h"
#include "upgrade/logic/UpgradeSystemSelection.h"

namespace {

using UpgradeWizardTest = UpgradeLogicTest;

constexpr const char* kEnglishTitle = "# Please check what kind of KQX Board is!";
constexpr const char* kEnglishText =
    "If the main board isn't KQXN and you upgrade the version 3.7 or later, the system will shut down. So, you "
    "should replace KQX by KQXN";

TEST_F(UpgradeWizardTest, BoardWarningComesOnceOnTheFirstOkWithTkx900) {
    CUpgradeSystemSelectionModel model;
    model.OnInitDialog();
    EXPECT_EQ(model.m_nSystemType, 0);

    // TKX-500 (1 in this tool) and TKX-900 Exp (2): no warning, on to the link.
    for (int nSystemType : {1, 2, 3, 6}) {
        g_nWizardStep.store(STEP_SYSTEM_SELECTION);
        EXPECT_EQ(model.OnOK(nSystemType, SystemLanguage::English), std::nullopt);
        EXPECT_EQ(g_nWizardStep.load(), STEP_CONNECTION_TYPE);
        EXPECT_EQ(ReadProfileInt(kProfSystemType), nSystemType);
    }

    // The first OK with TKX-900: the warning, and the step stays (its "OK" brings this step back).
    g_nWizardStep.store(STEP_SYSTEM_SELECTION);
    const std::optional<BoardWarningTexts> warning = model.OnOK(0, SystemLanguage::English);
    ASSERT_TRUE(warning.has_value());
    EXPECT_EQ(warning->strCaption, "Warning");
    EXPECT_EQ(warning->strTitle, kEnglishTitle);
    EXPECT_EQ(warning->strText, kEnglishText);
    EXPECT_EQ(g_nWizardStep.load(), STEP_SYSTEM_SELECTION);
    EXPECT_EQ(ReadProfileInt(kProfSystemType), 0);
    EXPECT_FALSE(Profile().Has(kSectionInformation, "DB Size Type"));
    EXPECT_FALSE(Profile().Has(kSectionInformation, "Version Type"));

    // The next OK with TKX-900, and every one after it (another job after "&Yes"): no warning.
    for (int nPass = 0; nPass < 2; ++nPass) {
        g_nWizardStep.store(STEP_SYSTEM_SELECTION);
        model.OnInitDialog();
        EXPECT_EQ(model.OnOK(0, SystemLanguage::Korean), std::nullopt);
        EXPECT_EQ(g_nWizardStep.load(), STEP_CONNECTION_TYPE);
    }
}

TEST_F(UpgradeWizardTest, BoardWarningTextsByLanguageAndItsEscape) {
    const BoardWarningTexts korean = BoardWarningFor(SystemLanguage::Korean);
    EXPECT_EQ(korean.strCaption, "주의");
    EXPECT_EQ(korean.strTitle, "# TKX-900 KQX 종류를 반드시 확인하세요!");
    EXPECT_EQ(korean.strText,
              "현재 TKX-900 주제어보드가 KQXN이 아닌 경우 Version 3.7이상으로의 Upgrade시 시스템이 Down되니 반드시 "
              "확인후 진행하시기 바랍니다. 만약 KQX인 경우 KQXN으로 반드시 교체후 진행바랍니다.");
    const BoardWarningTexts other = BoardWarningFor(SystemLanguage::Other);
    EXPECT_EQ(other.strCaption, " Warning!");
    EXPECT_EQ(other.strTitle, kEnglishTitle);
    EXPECT_EQ(other.strText, kEnglishText);

    g_nWizardStep.store(STEP_SYSTEM_SELECTION);
    OnBoardWarningCancel();
    EXPECT_EQ(g_nWizardStep.load(), STEP_CONNECTION_TYPE);
}

TEST_F(UpgradeWizardTest, SystemLanguageFromTheLocale) {
    struct Case {
        const char* szLocale;
        SystemLanguage language;
    };
    const Case cases[] = {
        {"ko_KR.UTF-8", SystemLanguage::Korean}, {"ko", SystemLanguage::Korean},
        {"en_GB.UTF-8", SystemLanguage::English}, {"en", SystemLanguage::English},
        {"C", SystemLanguage::English},           {"C.UTF-8", SystemLanguage::English},
        {"POSIX", SystemLanguage::English},       {"", SystemLanguage::English},
        {"de_DE.UTF-8", SystemLanguage::Other},   {"kok_IN", SystemLanguage::Other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szLocale);
        EXPECT_EQ(SystemLanguageOfLocale(c.szLocale), c.language);
    }
    // LC_ALL wins over LANG.
    CScopedEnv lang("LANG", "en_US.UTF-8");
    CScopedEnv all("LC_ALL", "ko_KR.UTF-8");
    EXPECT_EQ(CurrentSystemLanguage(), SystemLanguage::Korean);
}

TEST_F(UpgradeWizardTest, ConnectionTypeHintFollowsTheLink) {
    const char* const kHints[] = {
        "You Selected ISDN Connection \nYour PC must have ISDN card.\n Or, you can't progress this work",
        "You Selected FTP Connection \nYour PC must have LAN card. \n Or, you can't progress this work",
        "You Selected Serial Connection.  \nYour PC must have free COM port. \n Or, you can't progress this work. \n",
        "You Selected MODEM Connection.  \nYour PC must have a MODEM.\n Or, you can't progress this work.\n",
        "You Selected USB Connection.  \nYour PC must have a USB.\n Or, you can't progress this work.\n",
    };
    WriteProfileInt(kProfConnectionType, CONN_TCP);
    CUpgradeConnectionTypeModel model;
    model.OnInitDialog();
    EXPECT_EQ(model.m_nConnectionType, CONN_TCP);
    EXPECT_EQ(model.m_strInfo, kHints[CONN_TCP]);
    for (int nLink = 0; nLink < 5; ++nLink) {
        model.OnClick(nLink);
        EXPECT_EQ(model.m_strInfo, kHints[nLink]) << nLink;
    }
    // A damaged value opens at ISDN, with its hint.
    WriteProfileInt(kProfConnectionType, 8);
    model.OnInitDialog();
    EXPECT_EQ(model.m_nConnectionType, CONN_ISDN);
    EXPECT_EQ(model.m_strInfo, kHints[CONN_ISDN]);
}

TEST_F(UpgradeWizardTest, SelectRefusesTheLinksTkx80AndOpalKoruIpLack) {
    struct Case {
        int nSystemType;
        int nLink;
        std::optional<std::string> strRefusal;
    };
    const Case cases[] = {
        {5, CONN_ISDN, "In TKX-80 System, this type is not supported ! "},
        {5, CONN_USB, "In TKX-80 System, this type is not supported ! "},
        {6, CONN_USB, "In OPAL KORU IP System, this type is not supported ! "},
        {6, CONN_ISDN, "In OPAL KORU IP System, this type is not supported ! "},
        {5, CONN_TCP, std::nullopt},
        {6, CONN_SERIAL, std::nullopt},
        {1, CONN_USB, std::nullopt},
        {2, CONN_ISDN, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nSystemType << "/" << c.nLink);
        FreshProfile();
        WriteProfileInt(kProfSystemType, c.nSystemType);
        g_nWizardStep.store(STEP_CONNECTION_TYPE);
        CUpgradeConnectionTypeModel model;
        model.OnInitDialog();
        model.OnClick(c.nLink);
        EXPECT_EQ(model.OnOK(), c.strRefusal);
        EXPECT_EQ(Profile().Has(kSectionInformation, "Connection Type"), !c.strRefusal.has_value());
        EXPECT_EQ(g_nWizardStep.load(), c.strRefusal ? STEP_CONNECTION_TYPE : STEP_USER_INFO);
        EXPECT_FALSE(Profile().Has(kSectionInformation, "UpDown Select"));
    }
}

}  // namespace
