// Whole ISDN upgrades of swxfer with its real dialogs through the real libcapi20: its remote module
// reaches the simulated TKX-70 served as a remote CAPI server, named by the .capi20rc of a HOME of
// the test's own. An upgrade from the System Selection to the Wait dialog; Quit during an upgrade;
// a system that rejects the upgrade service. The whole upgrade opens "S&ettings" on the way.
#include <gtest/gtest.h>
#include <wx/radiobut.h>

#include <cstring>
#include <fstream>
#include <mutex>

#include "isdn/IsdnSettings.h"
#include "isdn/ui/IsdnSettingsDlg.h"
#include "links/JobState.h"
#include "links/Numbering.h"
#include "links/StatusLog.h"
#include "platform/Profile.h"
#include "sim/SimRemoteCapi.h"
#include "tests/gui/GuiE2eFixture.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/ScopedGlobals.h"
#include "tests/support/TcpTestPeer.h"
#include "tests/support/TextFiles.h"
#include "transfer/ui/WxText.h"
#include "ui/gui/AgainDlg.h"
#include "ui/gui/ProgressInfoDlg.h"
#include "upgrade/gui/ImageSelectionDlg.h"
#include "upgrade/gui/UpgradeConnectionTypeDlg.h"
#include "upgrade/gui/UpgradeSystemSelectionDlg.h"
#include "upgrade/gui/UpgradeWizard.h"
#include "upgrade/gui/WaitDlg.h"
#include "upgrade/session/UpgradeSession.h"

namespace {

constexpr const char* kNumber = "4711";
constexpr int kIsdnButton = 1026;
constexpr size_t kImageSize = 48 * 1024;

class GuiE2eIsdnUpgradeTest : public GuiTest {
protected:
    GuiE2eIsdnUpgradeTest()
        : m_traits(kUpgradeToolTraits),
          m_home("HOME", m_dir.Path().string()),
          m_server(m_strAddress, kSimRemoteCapiPort, SYS_TKX70, 37) {
        SetProfile(nullptr);
    }
    ~GuiE2eIsdnUpgradeTest() override { SetProfile(nullptr); }

    void SetUp() override {
        std::string strError;
        ASSERT_TRUE(m_server.Start(strError)) << strError;
        std::ofstream(m_dir.Path() / ".capi20rc")
            << "REMOTE rcapi " << m_strAddress << " " << kSimRemoteCapiPort << "\nTRACELEVEL 0\n";
        std::lock_guard<std::mutex> guard(m_server.Mutex());
        m_server.System().abPassword.assign(kGuiE2eAdminPassword, kGuiE2eAdminPassword + 4);
        m_image = RandomBytes(kImageSize, 41);
        std::memcpy(m_image.data(), "QWRTZMLK", 8);
        std::ofstream(ImagePath(), std::ios::binary)
            .write(reinterpret_cast<const char*>(m_image.data()), std::streamsize(m_image.size()));
    }

    void TearDown() override { m_server.Stop(); }

    std::filesystem::path ImagePath() const { return m_dir.Path() / "KQ66.BIN"; }

    SimIsdnRecord Record() {
        std::lock_guard<std::mutex> guard(m_server.Mutex());
        return m_server.System().Record();
    }

    CProgressInfoDlg* ShownProgress() const {
        CProgressInfoDlg* pDialog = m_wizard.ProgressDialog();
        return pDialog != nullptr && pDialog->IsShown() && pDialog->IsEnabled() ? pDialog : nullptr;
    }

    // The System Selection (TKX-70), the ISDN link and the image with the number: the steps before
    // the progress dialog.
    static CExpect<CUpgradeSystemSelectionDlg> ChooseTkx70() {
        return CExpect<CUpgradeSystemSelectionDlg>([](CUpgradeSystemSelectionDlg& dialog) {
            dynamic_cast<wxRadioButton*>(dialog.FindWindow(kUpgradeModelIdBase + SYS_TKX70))->SetValue(true);
            return ClickNow(dialog, wxID_OK);
        });
    }
    static CExpect<CUpgradeConnectionTypeDlg> ChooseIsdn() {
        return CExpect<CUpgradeConnectionTypeDlg>([](CUpgradeConnectionTypeDlg& dialog) {
            auto* pButton = dynamic_cast<wxRadioButton*>(dialog.FindWindow(kIsdnButton));
            pButton->SetValue(true);
            wxCommandEvent click(wxEVT_RADIOBUTTON, kIsdnButton);
            click.SetEventObject(pButton);
            pButton->ProcessWindowEvent(click);
            return ClickNow(dialog, wxID_OK);
        });
    }
    // With bSettingsFirst the user first opens "S&ettings" (the ISDN Settings dialog).
    CExpect<CImageSelectionDlg> EnterImage(bool bSettingsFirst = false) const {
        return CExpect<CImageSelectionDlg>([this, bSettingsFirst](CImageSelectionDlg& dialog) {
            if (bSettingsFirst) {
                ClickNow(dialog, IDC_IMAGE_SETTINGS);
            }
            TypeInto(dialog, IDC_IMAGE_FILE_NAME, ImagePath().string());
            TypeInto(dialog, IDC_IMAGE_DESTINATION, kNumber);
            TypeInto(dialog, IDC_IMAGE_ADMIN_PASSWORD, kGuiE2eAdminPassword);
            return ClickNow(dialog, wxID_OK);
        });
    }

    CScopedToolTraits m_traits;
    const std::string m_strAddress = FreshLoopbackAddress();
    CScopedEnv m_home;
    CSimRemoteCapiServer m_server;
    CUpgradeWizard m_wizard{m_frontEnd, UpgradeSessionThreadProc, SystemLanguage::English};
    CGuiScript m_script;
    Bytes m_image;
};

TEST_F(GuiE2eIsdnUpgradeTest, WholeUpgradeFromTheSystemSelectionToTheWaitDialog) {
    m_script.Then("Start", [this] { return ShownProgress() != nullptr; },
                  [this] {
                      EXPECT_EQ(LabelOf(*ShownProgress(), IDC_PROGRESS_DESTINATION_LABEL), "ISDN Phone No. :");
                      PostClick(*ShownProgress(), IDC_PROGRESS_START);
                  });
    bool bWaitShown = false;
    const auto wait = CExpect<CWaitDlg>([&bWaitShown](CWaitDlg&) {
        bWaitShown = true;
        return wxID_OK;
    });
    // The trace level set in "S&ettings" ("Print all the details") is the one the session runs with.
    const auto settings = CExpect<CIsdnSettingsDlg>([](CIsdnSettingsDlg& dialog) {
        EXPECT_EQ(FromWx(dialog.GetTitle()), " ISDN Settings - Upgrade TKX Series System");
        wxStaticCast(dialog.FindWindow(IDC_ISDN_TRACE_ALL), wxRadioButton)->SetValue(true);
        return ClickNow(dialog, wxID_OK);
    });
    const auto again = CExpect<CAgainDlg>([](CAgainDlg& dialog) { return ClickNow(dialog, wxID_CANCEL); });
    wxTEST_DIALOG(m_wizard.Run(), ChooseTkx70(), ChooseIsdn(), EnterImage(true), settings, wait, again);
    EXPECT_TRUE(m_script.Done()) << m_script.Pending();
    EXPECT_TRUE(bWaitShown);
    EXPECT_EQ(g_IsdnSettings.nTraceLevel, 0);
    EXPECT_STREQ(g_IsdnSettings.pszSystemName, "TKX-900/900E");
    EXPECT_EQ(g_nResultCode.load(), 0);
    EXPECT_TRUE(g_bTransferSuccess.load());

    const SimIsdnRecord record = Record();
    EXPECT_EQ(record.abUpgradeImage, m_image);
    EXPECT_TRUE(record.bFlashed);
    EXPECT_TRUE(record.abPassword == Bytes(kGuiE2eAdminPassword, kGuiE2eAdminPassword + 4))
        << "the system got another password";
    const std::string strTrace = ReadText(TraceFilePath());
    EXPECT_FALSE(strTrace.empty());
    EXPECT_EQ(strTrace.find(kGuiE2eAdminPassword), std::string::npos);
    EXPECT_EQ(ReadText(ProfileFilePath()).find(kGuiE2eAdminPassword), std::string::npos);
}

// The system never acknowledges the flash-up, so the job waits until the user quits: Yes clears
// the call and the job ends with the upgrade tool's user-abort text, never the Wait dialog.
TEST_F(GuiE2eIsdnUpgradeTest, QuitYesDuringAnUpgradeAbortsIt) {
    {
        std::lock_guard<std::mutex> guard(m_server.Mutex());
        m_server.System().faults.bNoFlashUpAck = true;
    }
    m_script
        .Then("Start", [this] { return ShownProgress() != nullptr; },
              [this] { PostClick(*ShownProgress(), IDC_PROGRESS_START); })
        .Then("the upgrade waits for FLASH_UP_ACK",
              [this] { return m_wizard.ProgressDialog() != nullptr && Record().nFlashUpReqs > 0; },
              [this] { PostClick(*m_wizard.ProgressDialog(), IDC_PROGRESS_QUIT); });
    ThenConfirmQuitWithYes(m_script)
        .Then("the progress dialog again",
              [this] { return ShownProgress() != nullptr && IsControlEnabled(*ShownProgress(), IDC_PROGRESS_START); },
              [this] { PostClick(*ShownProgress(), IDC_PROGRESS_QUIT); });
    wxTEST_DIALOG(m_wizard.Run(), ChooseTkx70(), ChooseIsdn(), EnterImage(),
                  CExpectMessage("Fail to upgrade KQ S/W !\nSee Monitor dialog or trace file"),
                  CExpectMessage("ERROR : User has aborted software upgrade !"));
    EXPECT_TRUE(m_script.Done()) << m_script.Pending();
    EXPECT_FALSE(g_bUserAbort.load());
    EXPECT_FALSE(g_bTransferSuccess.load());
    EXPECT_FALSE(Record().bFlashed);
    EXPECT_EQ(g_nWizardStep.load(), STEP_EXIT);
}

// A system that refuses the upgrade service: the job's code 15 shows the upgrade tool's text.
TEST_F(GuiE2eIsdnUpgradeTest, ARejectedUpgradeServiceShowsItsText) {
    {
        std::lock_guard<std::mutex> guard(m_server.Mutex());
        m_server.System().faults.bServiceNack = true;
    }
    m_script.Then("Start", [this] { return ShownProgress() != nullptr; },
                  [this] { PostClick(*ShownProgress(), IDC_PROGRESS_START); });
    const auto again = CExpect<CAgainDlg>([](CAgainDlg& dialog) { return ClickNow(dialog, wxID_CANCEL); });
    wxTEST_DIALOG(m_wizard.Run(), ChooseTkx70(), ChooseIsdn(), EnterImage(),
                  CExpectMessage("Fail to upgrade KQ S/W !\nSee Monitor dialog or trace file"),
                  CExpectMessage("ERROR : Remote system rejected SW Upgrade !"), again);
    EXPECT_TRUE(m_script.Done()) << m_script.Pending();
    EXPECT_EQ(g_nResultCode.load(), 15);
    EXPECT_EQ(Record().nDataPackets, 0);
}

}  // namespace
