// The image step of the upgrade tool: what the form shows for each link and model, the checks of
// "&Next" in their order, and what a passing "&Next" copies into the job state and the profile.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "links/JobState.h"
#include "links/Numbering.h"
#include "platform/ProfileKeys.h"
#include "tests/upgrade_logic/UpgradeLogicFixture.h"
#include "ui/logic/WizardLoop.h"
#include "upgrade/logic/ImageSelection.h"

namespace {

class ImageSelectionTest : public UpgradeLogicTest {
protected:
    ImageSelectionEntries EntriesFor(const std::string& strFile) {
        ImageSelectionEntries entries;
        entries.strFileName = strFile;
        entries.strSystemName = "TKX-900";
        entries.strDestination = "192.168.1.20";
        entries.nPortIndex = 2;
        entries.nBaudIndex = 4;
        return entries;
    }
};

TEST_F(ImageSelectionTest, FormFollowsTheLinkAndTheModel) {
    struct Case {
        std::optional<int> nLink;  // none: nothing stored (read with 0)
        const char* szLabel;
        bool bDestination, bPort, bBaud, bSettings;
    };
    const Case cases[] = {
        {std::nullopt, "ISDN Dial No. :", true, false, false, true},
        {CONN_TCP, "IP Address :", true, false, false, false},
        {CONN_SERIAL, "Serial Port No. :", false, true, true, false},
        {CONN_MODEM, "Dial No. :", true, false, false, false},
        {CONN_USB, "USB Connection...", false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szLabel);
        FreshProfile();
        if (c.nLink) {
            WriteProfileInt(kProfConnectionType, *c.nLink);
        }
        CImageSelectionModel model;
        model.OnInitDialog();
        EXPECT_EQ(model.m_strDestinationLabel, c.szLabel);
        EXPECT_EQ(model.m_enables.bDestination, c.bDestination);
        EXPECT_EQ(model.m_enables.bPort, c.bPort);
        EXPECT_EQ(model.m_enables.bBaud, c.bBaud);
        EXPECT_EQ(model.m_enables.bSettings, c.bSettings);
        EXPECT_FALSE(model.m_enables.bTestMethod);
    }

    // The upgrade tool's numbering: 1 is TKX-500, 2 TKX-900 Exp; 38400 for TKX-900 and TKX-900 Exp.
    struct ModelCase {
        int nSystemType;
        const char* szName;
        size_t nBaudItems;
    };
    const ModelCase models[] = {
        {0, "TKX-900", 6}, {1, "TKX-500", 5}, {2, "TKX-900 Exp", 6}, {3, "TKX-70", 5}, {6, "OPAL KORU IP", 5},
    };
    for (const ModelCase& c : models) {
        SCOPED_TRACE(c.szName);
        FreshProfile();
        WriteProfileInt(kProfSystemType, c.nSystemType);
        WriteProfileInt(kProfBaudRate, 1);
        CImageSelectionModel model;
        model.OnInitDialog();
        EXPECT_EQ(model.m_strSystemName, c.szName);
        EXPECT_EQ(model.m_astrBaudItems.size(), c.nBaudItems);
        EXPECT_EQ(model.m_nBaudSelection, 4);  // "19200", whatever "BaudRate" holds
    }
}

TEST_F(ImageSelectionTest, FirstVisitAndADamagedSystemType) {
    CImageSelectionModel model;
    model.OnInitDialog();
    EXPECT_EQ(model.m_strFileName, ".BIN");
    EXPECT_EQ(model.m_strSystemName, "TKX-900");
    EXPECT_EQ(model.m_nPortIndex, 0);

    // A System Type outside 0 to 6 names no model and leaves the name as it was.
    WriteProfileInt(kProfSystemType, 9);
    CImageSelectionModel fresh;
    fresh.OnInitDialog();
    EXPECT_EQ(fresh.m_strSystemName, "TKX-500");
}

TEST_F(ImageSelectionTest, NextChecksInOrderAndRefusesWithoutStoring) {
    const std::string strGood = MakeImage("30AB.BIN");
    const std::string strUntagged = MakeFile("30UN.BIN", "NOTATAG!and more bytes");
    const std::string strShort = MakeFile("30SH.BIN", "QWRT");
    const std::string strWrongNameUntagged = MakeFile("90XX.BIN", "NOTATAG!");
    const std::string strMissing = (m_dir.Path() / "30NO.BIN").string();
    struct Case {
        const char* szWhat;
        int nSystemType;
        std::string strFile;
        std::string strSystemName;
        std::string strPassword;
        const char* szRefusal;
    };
    const Case cases[] = {
        {"no model name", 0, strGood, "", "", "System Name is not specified !"},
        {"the placeholder, any case", 0, ".bin", "TKX-900", "", "First binary file name is not specified !"},
        {"no file", 0, "", "TKX-900", "", "First binary file name is not specified !"},
        {"name of another model, before the tag", 0, strWrongNameUntagged, "TKX-900", "",
         "This isn't TKX-900 System Binary File."},
        {"upgrade numbering: 2 is TKX-900 Exp", 2, strGood, "TKX-900 Exp", "",
         "This isn't TKX-900 Exp System Binary File."},
        {"no tag, before the password", 0, strUntagged, "TKX-900", "abc",
         "This isn't TKX System Binary File. You should select the proper binary file"},
        {"shorter than the tag", 0, strShort, "TKX-900", "",
         "This isn't TKX System Binary File. You should select the proper binary file"},
        {"password of 3", 0, strGood, "TKX-900", "abc", "The length of ADMIN PASSWORD must be 4 or 0!"},
        {"a file that cannot be opened, after the password", 0, strMissing, "TKX-900", "abc",
         "The length of ADMIN PASSWORD must be 4 or 0!"},
        {"a file that cannot be opened", 0, strMissing, "TKX-900", "", "Binary File Error!"},
        {"a folder", 0, (m_dir.Path() / "30DIR.BIN").string(), "TKX-900", "",
         "This isn't TKX System Binary File. You should select the proper binary file"},
    };
    std::filesystem::create_directory(m_dir.Path() / "30DIR.BIN");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szWhat);
        FreshProfile();
        WriteProfileInt(kProfSystemType, c.nSystemType);
        g_nWizardStep.store(STEP_USER_INFO);
        g_dwProgressTotal.store(7);
        CImageSelectionModel model;
        model.OnInitDialog();
        ImageSelectionEntries entries = EntriesFor(c.strFile);
        entries.strSystemName = c.strSystemName;
        entries.strAdminPassword = c.strPassword;
        EXPECT_EQ(model.OnNext(entries), std::optional<std::string>(c.szRefusal));
        EXPECT_EQ(g_nWizardStep.load(), STEP_USER_INFO);
        EXPECT_FALSE(Profile().Has(kSectionUserInfo, "BINFileName"));
        EXPECT_FALSE(Profile().Has(kSectionCom, "PortNumber"));
        EXPECT_EQ(g_dwProgressTotal.load(), 7u);
        EXPECT_TRUE(model.m_strAdminPassword.empty());
    }
}

TEST_F(ImageSelectionTest, NextStoresTheJobAndNeverThePassword) {
    const std::string strImage = MakeImage("80AB.bin", 1000);
    WriteProfileInt(kProfConnectionType, CONN_TCP);
    WriteProfileString(kProfDialNumber, "0123");
    CImageSelectionModel model;
    model.OnInitDialog();
    ImageSelectionEntries entries = EntriesFor(strImage);
    entries.strAdminPassword = "k9#Q";
    ASSERT_EQ(model.OnNext(entries), std::nullopt);

    EXPECT_EQ(g_nWizardStep.load(), STEP_PROGRESS);
    EXPECT_EQ(g_strDBFileName.Get(), strImage);
    EXPECT_EQ(g_dwProgressTotal.load(), 1008u);
    EXPECT_EQ(g_strDestination.Get(), "192.168.1.20");
    EXPECT_EQ(g_strSystemName.Get(), "TKX-900");
    EXPECT_EQ(g_nPortIndex.load(), 2);
    EXPECT_EQ(g_nBaudIndex.load(), 4);
    EXPECT_TRUE(g_abAdminPassword.Get() == (AdminPassword{'k', '9', '#', 'Q'})) << "another password was kept";

    EXPECT_EQ(ReadProfileString(kProfBINFileName), strImage);
    EXPECT_EQ(ReadProfileString(kProfDialNumber), "0123");
    EXPECT_EQ(ReadProfileString(kProfSystemName), "TKX-900");
    EXPECT_EQ(ReadProfileInt(kProfPortNumber), 2);
    EXPECT_EQ(ReadProfileInt(kProfBaudRate), 4);
    EXPECT_EQ(GetProfile().GetProfileString(kSectionIp, "IP1", ""), "192.168.1.20");
    EXPECT_FALSE(Profile().Has(kSectionUserInfo, "DBFileName"));
    EXPECT_FALSE(Profile().Has(kSectionUserInfo, "ResetCheck"));
    EXPECT_FALSE(Profile().ContainsValue("k9#Q"));
    EXPECT_TRUE(model.m_strAdminPassword.empty());
    EXPECT_EQ(TraceText().find("k9#Q"), std::string::npos);
}

}  // namespace
