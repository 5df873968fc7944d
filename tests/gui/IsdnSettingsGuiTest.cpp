// The ISDN Settings dialog and its defaults warning: what it shows, when it asks, what it stores
// (into the running program's settings only, never the profile).
#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/radiobut.h>

#include "isdn/IsdnSettings.h"
#include "isdn/ui/IsdnSettingsDlg.h"
#include "platform/Profile.h"
#include "tests/gui/GuiTestSupport.h"
#include "transfer/ui/WxText.h"

namespace {

class IsdnSettingsGuiTest : public GuiTest {
protected:
    IsdnSettingsGuiTest() { SetIsdnToolTraits(kDbIsdnTraits); }
    ~IsdnSettingsGuiTest() override { SetIsdnToolTraits(kDbIsdnTraits); }

    static wxChoice& Choice(wxWindow& dialog, int nId) { return *wxStaticCast(dialog.FindWindow(nId), wxChoice); }
    static wxRadioButton& Radio(wxWindow& dialog, int nId) {
        return *wxStaticCast(dialog.FindWindow(nId), wxRadioButton);
    }

    int Run() {
        CIsdnSettingsDlg dialog(nullptr);
        return dialog.ShowModal();
    }
};

TEST_F(IsdnSettingsGuiTest, OpensWithTheValuesInEffect) {
    const auto settings = CExpect<CIsdnSettingsDlg>([](CIsdnSettingsDlg& dialog) {
        EXPECT_EQ(FromWx(dialog.GetTitle()), " ISDN Settings - DataPorter TKX Series System");
        EXPECT_TRUE(Radio(dialog, IDC_ISDN_TRACE_MINIMUM).GetValue());
        EXPECT_EQ(LabelOf(dialog, IDC_ISDN_TRACE_ALL), "Print all the details");
        // Line connection, negotiation, checksum, data transfer, line disconnection, others.
        const int anRetries[] = {3, 3, 3, 3, 1, 6};
        const int anWaits[] = {10, 5, 20, 5, 5, 5};
        for (int r = 0; r < kIsdnWaitRows; ++r) {
            EXPECT_EQ(FromWx(Choice(dialog, IDC_ISDN_RETRY_FIRST + r).GetStringSelection()), std::to_string(anRetries[r]));
            EXPECT_EQ(FromWx(Choice(dialog, IDC_ISDN_WAIT_FIRST + r).GetStringSelection()), std::to_string(anWaits[r]));
        }
        EXPECT_EQ(Choice(dialog, IDC_ISDN_RETRY_FIRST).GetCount(), 11u);
        EXPECT_EQ(Choice(dialog, IDC_ISDN_WAIT_FIRST).GetCount(), 60u);
        return ClickNow(dialog, wxID_CANCEL);
    });
    wxTEST_DIALOG(EXPECT_EQ(Run(), wxID_CANCEL), settings);
}

TEST_F(IsdnSettingsGuiTest, OnlyTheTraceLevelIsStoredWithoutAQuestion) {
    const auto settings = CExpect<CIsdnSettingsDlg>([](CIsdnSettingsDlg& dialog) {
        Radio(dialog, IDC_ISDN_TRACE_ALL).SetValue(true);
        return ClickNow(dialog, wxID_OK);
    });
    wxTEST_DIALOG(EXPECT_EQ(Run(), wxID_OK), settings);
    EXPECT_EQ(g_IsdnSettings.nTraceLevel, 0);
    EXPECT_FALSE(std::filesystem::exists(ProfileFilePath())) << "nothing goes to the profile";
}

TEST_F(IsdnSettingsGuiTest, AChangedWaitAsksFirst) {
    // "&No": the dialog stays open with the user's values, nothing stored; then "&Yes".
    const auto settings = CExpect<CIsdnSettingsDlg>([](CIsdnSettingsDlg& dialog) {
        Choice(dialog, int(IDC_ISDN_WAIT_FIRST) + RowChecksum).SetStringSelection("30");
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        dialog.ProcessWindowEvent(ok);
        EXPECT_EQ(g_IsdnSettings.nWaitChecksum, 20);
        EXPECT_EQ(FromWx(Choice(dialog, int(IDC_ISDN_WAIT_FIRST) + RowChecksum).GetStringSelection()), "30");
        return ClickNow(dialog, wxID_OK);
    });
    const auto no = CExpect<CDefaultsWarningDlg>([](CDefaultsWarningDlg& warning) {
        EXPECT_EQ(FromWx(warning.GetTitle()), "DataPorterTKX");
        return wxID_CANCEL;
    });
    const auto yes = CExpect<CDefaultsWarningDlg>([](CDefaultsWarningDlg&) { return wxID_OK; });
    wxTEST_DIALOG(EXPECT_EQ(Run(), wxID_OK), settings, no, yes);
    EXPECT_EQ(g_IsdnSettings.nWaitChecksum, 30);

    // Back to the defaults by hand: stored without a question.
    const auto back = CExpect<CIsdnSettingsDlg>([](CIsdnSettingsDlg& dialog) {
        EXPECT_EQ(FromWx(Choice(dialog, int(IDC_ISDN_WAIT_FIRST) + RowChecksum).GetStringSelection()), "30");
        Choice(dialog, int(IDC_ISDN_WAIT_FIRST) + RowChecksum).SetStringSelection("20");
        return ClickNow(dialog, wxID_OK);
    });
    wxTEST_DIALOG(EXPECT_EQ(Run(), wxID_OK), back);
    EXPECT_EQ(g_IsdnSettings.nWaitChecksum, 20);
    EXPECT_FALSE(std::filesystem::exists(ProfileFilePath()));
}

TEST_F(IsdnSettingsGuiTest, SetDefaultsTakesEffectEvenWhenCancelled) {
    g_IsdnSettings.nTraceLevel = 0;
    g_IsdnSettings.nRetryOthers = 9;
    g_IsdnSettings.nWaitLineConnection = 42;
    const auto settings = CExpect<CIsdnSettingsDlg>([](CIsdnSettingsDlg& dialog) {
        wxCommandEvent setDefaults(wxEVT_BUTTON, IDC_ISDN_SET_DEFAULTS);
        dialog.ProcessWindowEvent(setDefaults);
        EXPECT_TRUE(Radio(dialog, IDC_ISDN_TRACE_MINIMUM).GetValue());
        return ClickNow(dialog, wxID_CANCEL);
    });
    wxTEST_DIALOG(EXPECT_EQ(Run(), wxID_CANCEL), settings);
    EXPECT_EQ(g_IsdnSettings.nTraceLevel, 2);
    EXPECT_EQ(g_IsdnSettings.nRetryOthers, 6);
    EXPECT_EQ(g_IsdnSettings.nWaitLineConnection, 10);
}

TEST_F(IsdnSettingsGuiTest, TheUpgradeToolsCaptionsAndHead) {
    SetIsdnToolTraits(kUpgradeIsdnTraits);
    EXPECT_STREQ(g_IsdnSettings.pszSystemName, "TKX-900/900E");
    EXPECT_STREQ(g_IsdnSettings.pszProgramStatus[8], "Exit");
    EXPECT_EQ(g_IsdnSettings.pszProgramStatus[9], nullptr);
    const auto settings = CExpect<CIsdnSettingsDlg>([](CIsdnSettingsDlg& dialog) {
        EXPECT_EQ(FromWx(dialog.GetTitle()), " ISDN Settings - Upgrade TKX Series System");
        return ClickNow(dialog, wxID_CANCEL);
    });
    wxTEST_DIALOG(EXPECT_EQ(Run(), wxID_CANCEL), settings);
}

}  // namespace
