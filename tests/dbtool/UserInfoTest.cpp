// The User Information form: what it shows and enables for each link, what "&Next" refuses, and what
// it copies into the job state and the profile.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "dbtool/logic/UserInfo.h"
#include "links/JobState.h"
#include "links/Numbering.h"
#include "platform/ProfileKeys.h"
#include "tests/dbtool/DbToolFixture.h"
#include "ui/logic/WizardLoop.h"

namespace {

class UserInfoTest : public DbToolTest {
protected:
    static UserInfoEntries ValidEntries() {
        UserInfoEntries entries;
        entries.strFileName = "/data/site.usr";
        entries.strSystemName = "TKX-900";
        entries.strDestination = "192.168.1.20";
        entries.nPortIndex = 2;
        entries.nBaudIndex = 4;
        return entries;
    }
};

TEST_F(UserInfoTest, FormFollowsTheLink) {
    struct Case {
        std::optional<int> nLink;  // none: no "Connection Type" stored (the form reads it with 2)
        const char* szLabel;
        UserInfoEnables enables;
    };
    const Case cases[] = {
        {CONN_ISDN, "ISDN Dial No. :", {true, false, false, true, false, true}},
        {CONN_TCP, "IP Address :", {true, false, false, false, false, true}},
        {CONN_SERIAL, "Destination No. :", {false, true, true, false, false, true}},
        {CONN_MODEM, "Dial No. :", {true, false, false, false, false, true}},
        {CONN_USB, "", {false, false, false, false, false, true}},
        {std::nullopt, "Destination No. :", {false, true, true, false, false, true}},
        {9, "", {true, true, true, true, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nLink.value_or(-99));
        FreshProfile();
        if (c.nLink) {
            WriteProfileInt(kProfConnectionType, *c.nLink);
        }
        CUserInfoModel model;
        model.m_strDestinationLabel = "left over";
        model.OnInitDialog();
        EXPECT_EQ(model.m_strDestinationLabel, c.szLabel);
        EXPECT_EQ(model.m_enables.bDestination, c.enables.bDestination);
        EXPECT_EQ(model.m_enables.bPort, c.enables.bPort);
        EXPECT_EQ(model.m_enables.bBaud, c.enables.bBaud);
        EXPECT_EQ(model.m_enables.bSettings, c.enables.bSettings);
        EXPECT_FALSE(model.m_enables.bTestMethod);
        EXPECT_TRUE(model.m_enables.bResetCheck);
    }
}

TEST_F(UserInfoTest, FirstVisitWithAnEmptyProfile) {
    CUserInfoModel model;
    model.OnInitDialog();
    EXPECT_EQ(model.m_strFileLabel, "Upload DB File");
    EXPECT_EQ(model.m_strFileName, ".USR");
    EXPECT_EQ(model.m_strSystemName, "TKX-900");
    EXPECT_EQ(model.m_nPortIndex, 0);
    EXPECT_EQ(model.m_nDBRange, 0);
    EXPECT_FALSE(model.m_bResetChecked);
    EXPECT_TRUE(model.m_astrHistoryItems.empty());
    EXPECT_EQ(model.m_nHistorySelection, -1);
}

TEST_F(UserInfoTest, ModelNameAndBaudList) {
    struct Case {
        int nSystemType;
        const char* szName;
        size_t nBaudItems;
    };
    const Case cases[] = {
        {SYS_TKX900, "TKX-900", 6},   {SYS_TKX900EXP, "TKX-900 Exp", 6}, {SYS_TKX500, "TKX-500", 5},
        {SYS_TKX70, "TKX-70", 5},     {SYS_OPALKORU, "OPAL KORU", 5},    {SYS_TKX80, "TKX-80", 5},
        {SYS_OPALKORUIP, "OPAL KORU IP", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        FreshProfile();
        WriteProfileInt(kProfSystemType, c.nSystemType);
        WriteProfileInt(kProfBaudRate, 6);
        CUserInfoModel model;
        model.OnInitDialog();
        EXPECT_EQ(model.m_strSystemName, c.szName);
        ASSERT_EQ(model.m_astrBaudItems.size(), c.nBaudItems);
        EXPECT_EQ(model.m_astrBaudItems.back(), c.nBaudItems == 6 ? "38400" : "19200");
        // The list opens at 19200 whatever was stored.
        EXPECT_EQ(model.m_astrBaudItems[static_cast<size_t>(model.m_nBaudSelection)], "19200");
    }
}

TEST_F(UserInfoTest, UnknownModelKeepsTheNameOfTheLastVisit) {
    CUserInfoModel model;
    model.OnInitDialog();
    WriteProfileInt(kProfSystemType, 12);
    model.OnInitDialog();
    EXPECT_EQ(model.m_strSystemName, "TKX-900");
}

TEST_F(UserInfoTest, DownloadDisablesTheResetBoxButKeepsItsState) {
    WriteProfileInt(kProfUpDownSelect, 1);
    WriteProfileInt(kProfResetCheck, 1);
    CUserInfoModel model;
    model.OnInitDialog();
    EXPECT_EQ(model.m_strFileLabel, "Download DB File");
    EXPECT_FALSE(model.m_enables.bResetCheck);
    EXPECT_TRUE(model.m_bResetChecked);

    UserInfoEntries entries = ValidEntries();
    entries.bResetChecked = model.m_bResetChecked;
    ASSERT_FALSE(model.OnNext(entries).has_value());
    EXPECT_EQ(g_nResetCheck.load(), 1);
    EXPECT_EQ(ReadProfileInt(kProfResetCheck), 1);
}

TEST_F(UserInfoTest, NextRefusesIncompleteEntries) {
    struct Case {
        const char* szName;
        std::string strSystemName;
        std::string strFileName;
        std::string strPassword;
        const char* szRefusal;  // nullptr: accepted
    };
    const Case cases[] = {
        {"no system name", "", "/a.usr", "", kNoSystemNameText},
        {"system name checked first", "", ".USR", "abc", kNoSystemNameText},
        {"no file name", "TKX-70", "", "", kNoFileNameText},
        {"the default file name", "TKX-70", ".USR", "", kNoFileNameText},
        {"the default file name in lower case", "TKX-70", ".usr", "", kNoFileNameText},
        {"a real file name", "TKX-70", "x.usr", "", nullptr},
        {"password of 3", "TKX-70", "/a.usr", "abc", kPasswordLengthText},
        {"password of 5", "TKX-70", "/a.usr", "abcde", kPasswordLengthText},
        {"password of 4", "TKX-70", "/a.usr", "ab1d", nullptr},
        // Four characters that are not four bytes of ASCII do not fit the password field.
        {"password with non-ASCII", "TKX-70", "/a.usr", "\xc3\xa4" "bc", kPasswordLengthText},
        {"two non-ASCII characters of two bytes each", "TKX-70", "/a.usr", "\xc3\xa4\xc3\xb6", kPasswordLengthText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        FreshProfile();
        g_nWizardStep.store(STEP_USER_INFO);
        CUserInfoModel model;
        model.OnInitDialog();
        UserInfoEntries entries = ValidEntries();
        entries.strSystemName = c.strSystemName;
        entries.strFileName = c.strFileName;
        entries.strAdminPassword = c.strPassword;
        const std::optional<std::string> refusal = model.OnNext(entries);
        if (c.szRefusal == nullptr) {
            EXPECT_FALSE(refusal.has_value());
            EXPECT_EQ(g_nWizardStep.load(), STEP_PROGRESS);
        } else {
            ASSERT_TRUE(refusal.has_value());
            EXPECT_EQ(*refusal, c.szRefusal);
            EXPECT_EQ(g_nWizardStep.load(), STEP_USER_INFO);
            EXPECT_FALSE(Profile().Has(kSectionUserInfo, "DBFileName"));
        }
        EXPECT_TRUE(model.m_strAdminPassword.empty());
    }
}

TEST_F(UserInfoTest, NextStoresTheJobAndTheSettings) {
    WriteProfileInt(kProfConnectionType, CONN_TCP);
    WriteProfileInt(kProfDBRange, 2);
    CUserInfoModel model;
    model.OnInitDialog();
    UserInfoEntries entries = ValidEntries();
    entries.strAdminPassword = "1234";
    entries.bResetChecked = true;
    ASSERT_FALSE(model.OnNext(entries).has_value());

    EXPECT_EQ(g_strDBFileName.Get(), "/data/site.usr");
    EXPECT_EQ(g_strDestination.Get(), "192.168.1.20");
    EXPECT_EQ(g_strSystemName.Get(), "TKX-900");
    EXPECT_EQ(g_nPortIndex.load(), 2);
    EXPECT_EQ(g_nBaudIndex.load(), 4);
    EXPECT_EQ(g_nResetCheck.load(), 1);
    EXPECT_EQ(g_abAdminPassword.Get(), (AdminPassword{'1', '2', '3', '4'}));

    EXPECT_EQ(ReadProfileString(kProfDBFileName), "/data/site.usr");
    EXPECT_EQ(ReadProfileString(kProfSystemName), "TKX-900");
    EXPECT_EQ(ReadProfileInt(kProfDBRange), 2);
    EXPECT_EQ(ReadProfileInt(kProfPortNumber), 2);
    EXPECT_EQ(ReadProfileInt(kProfBaudRate), 4);
    EXPECT_EQ(ReadProfileInt(kProfResetCheck), 1);
    EXPECT_EQ(GetProfile().GetProfileString(kSectionIp, "IP1", ""), "192.168.1.20");
    // The password goes nowhere but the job state.
    EXPECT_TRUE(model.m_strAdminPassword.empty());
    for (const char* szSection : {kSectionInformation, kSectionUserInfo, kSectionCom, kSectionIp}) {
        EXPECT_FALSE(Profile().Has(szSection, "AdminPassword"));
    }
}

TEST_F(UserInfoTest, EmptyPasswordClearsAllFourBytes) {
    g_abAdminPassword.Set(AdminPassword{'9', '8', '7', '6'});
    CUserInfoModel model;
    model.OnInitDialog();
    ASSERT_FALSE(model.OnNext(ValidEntries()).has_value());
    EXPECT_EQ(g_abAdminPassword.Get(), AdminPassword{});
}

TEST_F(UserInfoTest, SerialAndUsbKeepNoHistory) {
    for (int nLink : {CONN_SERIAL, CONN_USB}) {
        SCOPED_TRACE(nLink);
        FreshProfile();
        WriteProfileInt(kProfConnectionType, nLink);
        CUserInfoModel model;
        model.OnInitDialog();
        ASSERT_FALSE(model.OnNext(ValidEntries()).has_value());
        EXPECT_EQ(g_strDestination.Get(), "192.168.1.20");  // what the (disabled) box holds
        EXPECT_FALSE(Profile().Has(kSectionIp, "IP1"));
        EXPECT_FALSE(Profile().Has(kSectionNo, "NO1"));
    }
}

TEST_F(UserInfoTest, PathsOfAnyLengthAreKeptWhole) {
    const std::string strPath = "/" + std::string(600, 'd') + "/" + std::string(300, 'f') + ".usr";
    CUserInfoModel model;
    model.OnInitDialog();
    UserInfoEntries entries = ValidEntries();
    entries.strFileName = strPath;
    ASSERT_FALSE(model.OnNext(entries).has_value());
    EXPECT_EQ(g_strDBFileName.Get(), strPath);
    EXPECT_EQ(ReadProfileString(kProfDBFileName), strPath);
    model.OnInitDialog();
    EXPECT_EQ(model.m_strFileName, strPath);
}

TEST_F(UserInfoTest, SecondVisitOpensWithWhatTheFirstStored) {
    WriteProfileInt(kProfConnectionType, CONN_ISDN);
    CUserInfoModel model;
    model.OnInitDialog();
    UserInfoEntries entries = ValidEntries();
    entries.strDestination = "0301234";
    entries.strAdminPassword = "abcd";
    entries.nPortIndex = 5;
    entries.bResetChecked = true;
    ASSERT_FALSE(model.OnNext(entries).has_value());

    model.OnInitDialog();
    EXPECT_EQ(model.m_strFileName, "/data/site.usr");
    EXPECT_EQ(model.m_nPortIndex, 5);
    EXPECT_TRUE(model.m_bResetChecked);
    EXPECT_EQ(model.m_astrHistoryItems, std::vector<std::string>{"0301234"});
    EXPECT_EQ(model.m_nHistorySelection, 0);
    EXPECT_EQ(model.m_strDestination, "0301234");
    EXPECT_TRUE(model.m_strAdminPassword.empty());
}

TEST_F(UserInfoTest, QuitEndsTheProgram) {
    CUserInfoModel model;
    model.OnInitDialog();
    model.OnCancel();
    EXPECT_EQ(g_nWizardStep.load(), STEP_EXIT);
}

TEST_F(UserInfoTest, BrowsedNamesWithoutAnExtensionGetTheDefaultOne) {
    const std::string strExisting = (m_dir.Path() / "plain").string();
    std::ofstream(strExisting) << "x";
    EXPECT_EQ(WithDefaultExtension("/tmp/none/new"), "/tmp/none/new.USR");
    EXPECT_EQ(WithDefaultExtension("/tmp/none/new.usr"), "/tmp/none/new.usr");
    EXPECT_EQ(WithDefaultExtension(strExisting), strExisting);
    EXPECT_EQ(WithDefaultExtension(""), "");
}

}  // namespace
