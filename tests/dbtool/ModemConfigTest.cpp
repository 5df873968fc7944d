// The Modem Configuration dialog's rules: which modem it opens on, what OK stores, the 16-modem
// list, malformed entries, and the device path that "Properties" edits.
#include <gtest/gtest.h>

#include "links/StatusLog.h"
#include "platform/Format.h"
#include "platform/ProfileKeys.h"
#include "tests/dbtool/DbToolFixture.h"
#include "tests/support/TextFiles.h"
#include "ui/logic/ModemConfig.h"

namespace {

class ModemConfigTest : public DbToolTest {
protected:
    void AddModem(int nKey, const std::string& strEntry) {
        Profile().WriteProfileString(kSectionModemDevices, FormatText("Modem%d", nKey), strEntry);
    }
    void AddTwoModems() {
        AddModem(1, "Office modem|/dev/ttyACM0");
        AddModem(4, "Lab modem|/dev/ttyUSB1");
    }
};

TEST_F(ModemConfigTest, OpensOnTheStoredModemAndOkStoresTheChoice) {
    struct Case {
        const char* szName;
        int nStored;  // -2: nothing stored
        int nSelection;
        int nStoredAfterOpen;
    };
    const Case cases[] = {
        {"the second modem stored", 3, 1, 3},
        {"the first modem stored", 0, 0, 0},
        {"a modem no longer listed", 7, 0, 7},
        {"none stored", -2, 0, -1},
        {"-1 stored", -1, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        FreshProfile();
        AddTwoModems();
        if (c.nStored != -2) {
            WriteProfileInt(kProfModem, c.nStored);
        }
        CModemConfigModel model;
        model.OnInitDialog();
        ASSERT_EQ(model.Modems().size(), 2u);
        EXPECT_EQ(model.Modems()[1].strName, "Lab modem");
        EXPECT_EQ(model.InitialSelection(), c.nSelection);
        EXPECT_EQ(ReadProfileInt(kProfModem), c.nStoredAfterOpen);
        model.OnOK(model.InitialSelection());
        EXPECT_EQ(ReadProfileInt(kProfModem), model.Modems()[static_cast<size_t>(c.nSelection)].nId);
    }
}

TEST_F(ModemConfigTest, OkWithoutASelectionKeepsWhatIsStored) {
    AddTwoModems();
    WriteProfileInt(kProfModem, 3);
    CModemConfigModel model;
    model.OnInitDialog();
    model.OnOK(-1);
    EXPECT_EQ(ReadProfileInt(kProfModem), 3);
}

TEST_F(ModemConfigTest, NoModemsMeansNoneConfigured) {
    WriteProfileInt(kProfModem, 2);
    CModemConfigModel model;
    model.OnInitDialog();
    EXPECT_TRUE(model.Modems().empty());
    EXPECT_EQ(model.InitialSelection(), -1);
    EXPECT_EQ(ReadProfileInt(kProfModem), -1);
    EXPECT_FALSE(model.PropertiesOf(-1).has_value());
    model.OnOK(-1);
    EXPECT_EQ(ReadProfileInt(kProfModem), -1);
}

TEST_F(ModemConfigTest, AMalformedEntryIsLeftOutAndTheOthersStay) {
    AddTwoModems();
    AddModem(2, "a name without a device");
    AddModem(3, "|/dev/ttyUSB9");
    WriteProfileInt(kProfModem, 3);
    CModemConfigModel model;
    model.OnInitDialog();
    ASSERT_EQ(model.Modems().size(), 2u);
    EXPECT_EQ(model.Modems()[0].strName, "Office modem");
    EXPECT_EQ(model.Modems()[1].strName, "Lab modem");
    EXPECT_EQ(model.InitialSelection(), 1);
    FlushTraceLines();
    EXPECT_TRUE(ContainsLinesInOrder(TraceLineTexts(TraceText()),
                                     {"[ModemDevices] Modem2 is not \"<name>|<path>\": left out of the modems",
                                      "[ModemDevices] Modem3 is not \"<name>|<path>\": left out of the modems"}));
}

TEST_F(ModemConfigTest, TheListHoldsSixteenModems) {
    for (int nKey = 1; nKey <= 17; ++nKey) {
        AddModem(nKey, FormatText("Modem %d|/dev/ttyUSB%d", nKey, nKey));
    }
    CModemConfigModel model;
    model.OnInitDialog();
    ASSERT_EQ(model.Modems().size(), 16u);
    EXPECT_EQ(model.Modems().back().nId, 15);
}

TEST_F(ModemConfigTest, PropertiesEditTheChosenModemsDevicePath) {
    AddTwoModems();
    CModemConfigModel model;
    model.OnInitDialog();
    ASSERT_EQ(model.PropertiesOf(1)->strPath, "/dev/ttyUSB1");
    EXPECT_TRUE(model.SetDevicePath(1, "/dev/serial/by-id/usb-modem"));
    EXPECT_FALSE(model.SetDevicePath(1, "/dev/a|b"));
    EXPECT_FALSE(model.SetDevicePath(1, ""));
    EXPECT_FALSE(model.SetDevicePath(2, "/dev/ttyUSB2"));
    CModemConfigModel reopened;
    reopened.OnInitDialog();
    EXPECT_EQ(reopened.Modems()[1].strName, "Lab modem");
    EXPECT_EQ(reopened.Modems()[1].strPath, "/dev/serial/by-id/usb-modem");
}

}  // namespace
