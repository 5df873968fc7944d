// The settings profile: an INI file at <XDG config folder>/<registry key>/<application title>.ini,
// the database tool's sections, keys and defaults, and the round trip of what is written.
#include <gtest/gtest.h>
#include <wx/debug.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Profile.h"
#include "platform/ProfileKeys.h"
#include "platform/ToolTraits.h"
#include "tests/support/ScopedGlobals.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
    std::ifstream stream(path);
    std::stringstream text;
    text << stream.rdbuf();
    return text.str();
}

// wx reports a misused config through its assert handler; here that counts as a failure.
int g_nWxAsserts = 0;
void CountWxAssert(const wxString&, int, const wxString&, const wxString&, const wxString&) { ++g_nWxAsserts; }

// Every test gets its own config folder and reopens the process profile there; afterwards the
// process profile is reopened from wherever the environment points again.
class ProfileTest : public ::testing::Test {
protected:
    ProfileTest() : m_xdg("XDG_CONFIG_HOME", m_dir.Path().string()) {
        SetProfile(nullptr);
        g_nWxAsserts = 0;
        m_previousAssertHandler = wxSetAssertHandler(CountWxAssert);
    }
    ~ProfileTest() override {
        SetProfile(nullptr);
        wxSetAssertHandler(m_previousAssertHandler);
        EXPECT_EQ(g_nWxAsserts, 0) << "wx asserted while the profile was used";
    }

    fs::path DbProfileFolder() const { return m_dir.Path() / "TKX Applications"; }
    fs::path DbProfileFile() const { return DbProfileFolder() / "DataPorterTKX.ini"; }

    CTempDir m_dir;
    CScopedEnv m_xdg;
    wxAssertHandler_t m_previousAssertHandler = nullptr;
};

}  // namespace

TEST_F(ProfileTest, FileLivesInTheXdgConfigFolderUnderKeyAndTitle) {
    EXPECT_EQ(ConfigHomeDirectory(), m_dir.Path());
    EXPECT_EQ(ProfileFilePath(), DbProfileFile());

    CScopedToolTraits upgrade(kUpgradeToolTraits);
    EXPECT_EQ(ProfileFilePath(), m_dir.Path() / "Remote SW Upgrade Applications" / "UpgradeTKX.ini");
}

TEST_F(ProfileTest, WithoutAnAbsoluteXdgConfigHomeTheFolderIsHomeDotConfig) {
    CScopedEnv home("HOME", m_dir.Path().string());
    for (const std::optional<std::string>& xdg : {std::optional<std::string>(), std::optional<std::string>(""),
                                                  std::optional<std::string>("relative/dir")}) {
        CScopedEnv unset("XDG_CONFIG_HOME", xdg);
        EXPECT_EQ(ProfileFilePath(), m_dir.Path() / ".config" / "TKX Applications" / "DataPorterTKX.ini")
            << "XDG_CONFIG_HOME=" << xdg.value_or("(unset)");
    }
}

TEST_F(ProfileTest, FreshProfileReadsEveryDefault) {
    struct IntCase {
        ProfileIntKey key;
        int nDefault;
    };
    const IntCase aIntCases[] = {
        {kProfSystemType, 0},  {kProfVersionType, 0}, {kProfDBSizeType, 0}, {kProfConnectionType, 0},
        {kProfUpDownSelect, 0}, {kProfDBRange, 0},     {kProfResetCheck, 0}, {kProfPortNumber, 0},
        {kProfBaudRate, 6},    {kProfModem, -1},
    };
    for (const IntCase& item : aIntCases) {
        EXPECT_EQ(ReadProfileInt(item.key), item.nDefault) << item.key.szSection << "/" << item.key.szKey;
    }
    EXPECT_EQ(ReadProfileInt(kProfConnectionType, 2), 2) << "a reading site's own default";
    EXPECT_EQ(ReadProfileString(kProfDBFileName), ".USR");
    EXPECT_EQ(ReadProfileString(kProfSystemName), "");
    for (const char* szSection : {kSectionNo, kSectionIp}) {
        for (int nEntry = 1; nEntry <= kHistoryEntries; ++nEntry) {
            EXPECT_EQ(GetProfile().GetProfileString(szSection, HistoryEntryKey(szSection, nEntry), ""), "");
        }
        EXPECT_EQ(GetProfile().GetProfileInt(szSection, HistoryOrderKey(szSection), 0), 0);
    }
    EXPECT_FALSE(fs::exists(DbProfileFolder())) << "reading must not make the folder";
}

TEST_F(ProfileTest, SectionAndKeyNamesAreTheToolsOwn) {
    EXPECT_STREQ(kProfSystemType.szSection, "Information");
    EXPECT_STREQ(kProfDBFileName.szSection, "UserInfoConfiguration");
    EXPECT_STREQ(kProfBaudRate.szSection, "COMConfiguration");
    EXPECT_STREQ(kProfModem.szSection, "ModemConf");
    EXPECT_EQ(HistoryEntryKey(kSectionNo, 1), "NO1");
    EXPECT_EQ(HistoryEntryKey(kSectionIp, 5), "IP5");
    EXPECT_EQ(HistoryOrderKey(kSectionNo), "NOORDER");
    EXPECT_EQ(HistoryOrderKey(kSectionIp), "IPORDER");
}

TEST_F(ProfileTest, FolderIsMadeOnTheFirstWriteAndNotBefore) {
    EXPECT_EQ(ReadProfileInt(kProfSystemType), 0);
    EXPECT_FALSE(fs::exists(DbProfileFolder()));

    ASSERT_TRUE(WriteProfileInt(kProfSystemType, 5));

    EXPECT_TRUE(fs::is_directory(DbProfileFolder()));
    const std::string strFile = ReadFile(DbProfileFile());
    EXPECT_NE(strFile.find("[Information]"), std::string::npos) << strFile;
    EXPECT_NE(strFile.find("=5"), std::string::npos) << strFile;
}

TEST_F(ProfileTest, WrittenValuesSurviveReopening) {
    const std::string aStrings[] = {
        "/home/user/db files/site 1.usr",
        "  leading and trailing blanks  ",
        "a=b;c#d [x] \"quoted\" \\back\\slash",
        "$HOME and %PATH% stay as written",
        "caf\xc3\xa9 \xed\x95\x9c",
        "",
    };
    ASSERT_TRUE(WriteProfileInt(kProfConnectionType, 4));
    ASSERT_TRUE(WriteProfileInt(kProfModem, -1));
    ASSERT_TRUE(WriteProfileInt(kProfBaudRate, 2147483647));
    ASSERT_TRUE(WriteProfileInt(kProfPortNumber, -2147483647 - 1));
    for (size_t i = 0; i < std::size(aStrings); ++i) {
        ASSERT_TRUE(GetProfile().WriteProfileString(kSectionIp, HistoryEntryKey(kSectionIp, static_cast<int>(i) + 1),
                                                    aStrings[i]));
    }

    SetProfile(nullptr);  // reopen from the file

    EXPECT_EQ(ReadProfileInt(kProfConnectionType), 4);
    EXPECT_EQ(ReadProfileInt(kProfModem), -1);
    EXPECT_EQ(ReadProfileInt(kProfBaudRate), 2147483647);
    EXPECT_EQ(ReadProfileInt(kProfPortNumber), -2147483647 - 1);
    for (size_t i = 0; i < std::size(aStrings); ++i) {
        EXPECT_EQ(GetProfile().GetProfileString(kSectionIp, HistoryEntryKey(kSectionIp, static_cast<int>(i) + 1),
                                                "default"),
                  aStrings[i]);
    }
    EXPECT_EQ(ReadProfileString(kProfDBFileName), ".USR") << "a key never written keeps its default";
}

TEST_F(ProfileTest, PartialOrDamagedFileReadsDefaultsForWhatIsMissingOrUnreadable) {
    fs::create_directories(DbProfileFolder());
    std::ofstream(DbProfileFile()) << "[Information]\n"
                                      "Connection Type = 3\n"
                                      "System Type=not a number\n"
                                      "DB Size Type=99999999999\n"
                                      "[COMConfiguration]\n"
                                      "PortNumber=7\n";
    SetProfile(nullptr);

    EXPECT_EQ(ReadProfileInt(kProfConnectionType), 3);
    EXPECT_EQ(ReadProfileInt(kProfPortNumber), 7);
    EXPECT_EQ(ReadProfileInt(kProfSystemType), 0);
    EXPECT_EQ(ReadProfileInt(kProfDBSizeType), 0);
    EXPECT_EQ(ReadProfileInt(kProfBaudRate), 6);
    EXPECT_EQ(ReadProfileInt(kProfUpDownSelect), 0);

    // A write keeps what the file held.
    ASSERT_TRUE(WriteProfileInt(kProfUpDownSelect, 1));
    SetProfile(nullptr);
    EXPECT_EQ(ReadProfileInt(kProfConnectionType), 3);
    EXPECT_EQ(ReadProfileInt(kProfPortNumber), 7);
    EXPECT_EQ(ReadProfileInt(kProfUpDownSelect), 1);
}

TEST_F(ProfileTest, WriteFailsWhenTheFolderCannotBeMade) {
    std::ofstream(m_dir.Path() / "TKX Applications") << "a file where the folder should be\n";
    SetProfile(nullptr);

    EXPECT_FALSE(WriteProfileInt(kProfSystemType, 1));
    EXPECT_FALSE(WriteProfileString(kProfDBFileName, "x.usr"));
}

TEST_F(ProfileTest, UpgradeToolHasItsOwnFile) {
    ASSERT_TRUE(WriteProfileInt(kProfSystemType, 3));
    {
        CScopedToolTraits upgrade(kUpgradeToolTraits);
        SetProfile(nullptr);
        EXPECT_EQ(ReadProfileInt(kProfSystemType), 0);
        ASSERT_TRUE(WriteProfileInt(kProfSystemType, 1));
        EXPECT_TRUE(fs::exists(m_dir.Path() / "Remote SW Upgrade Applications" / "UpgradeTKX.ini"));
    }
    SetProfile(nullptr);
    EXPECT_EQ(ReadProfileInt(kProfSystemType), 3);
}

TEST_F(ProfileTest, ThreadsReadingAndWritingAtOnceSeeWholeValues) {
    constexpr int kWrites = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([t] {
            const std::string strKey = "Key" + std::to_string(t);
            for (int i = 0; i < kWrites; ++i) {
                EXPECT_TRUE(GetProfile().WriteProfileString(kSectionUserInfo, strKey, std::string(40, 'a' + t)));
                const std::string strValue = GetProfile().GetProfileString(kSectionUserInfo, strKey, "");
                EXPECT_EQ(strValue, std::string(40, 'a' + t));
            }
        });
    }
    threads.emplace_back([] {
        for (int i = 0; i < kWrites; ++i) {
            EXPECT_TRUE(WriteProfileInt(kProfDBRange, i));
            EXPECT_EQ(ReadProfileInt(kProfDBRange), i);
        }
    });
    for (std::thread& thread : threads) {
        thread.join();
    }
    SetProfile(nullptr);
    EXPECT_EQ(ReadProfileInt(kProfDBRange), kWrites - 1);
    EXPECT_EQ(GetProfile().GetProfileString(kSectionUserInfo, "Key2", ""), std::string(40, 'c'));
}
