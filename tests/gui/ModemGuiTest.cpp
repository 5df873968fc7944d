// The modem link with the real dialogs: the Modem Configuration dialog with two modems (it opens on
// the stored one, OK without a selection keeps it) and with none ("Properties" warns), Cancel in it and a modem that is not configured
// (no job starts), and whole modem jobs from the wizard against the simulated system behind its
// simulated modem: a download, and Quit while the call is being placed.
#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>

#include <chrono>

#include "dbtool/logic/DialogCaptions.h"
#include "dbtool/session/DbSessionThread.h"
#include "links/AccessWord.h"
#include "links/DbFileHeader.h"
#include "links/JobState.h"
#include "links/Numbering.h"
#include "platform/ModemDevices.h"
#include "platform/Profile.h"
#include "platform/ProfileKeys.h"
#include "tests/gui/GuiE2eFixture.h"
#include "tests/gui/WizardSteps.h"
#include "transfer/ui/WxText.h"
#include "ui/gui/ModemConfigDlg.h"
#include "ui/gui/MonitorDlg.h"
#include "ui/logic/ModemConfig.h"
#include "ui/logic/ModemStart.h"

namespace {

constexpr char kNumber[] = "0 5550123";

wxChoice& ModemList(wxWindow& dialog) { return *dynamic_cast<wxChoice*>(dialog.FindWindow(IDC_MODEM_LIST)); }

void WriteTwoModems() {
    GetProfile().WriteProfileString(kSectionModemDevices, "Modem1", "Office modem|/dev/ttyACM0");
    GetProfile().WriteProfileString(kSectionModemDevices, "Modem4", "Lab modem|/dev/ttyUSB1");
}

class ModemConfigGuiTest : public GuiTest {
protected:
    int Run(const std::function<int(CModemConfigDlg&)>& answer) {
        CModemConfigDlg dialog;
        int nCode = wxID_NONE;
        wxTEST_DIALOG(nCode = dialog.ShowModal(), CExpect<CModemConfigDlg>(answer));
        return nCode;
    }

    CDbWizard m_wizard{m_frontEnd, SessionThreadProc};
    CGuiScript m_script;
};

TEST_F(ModemConfigGuiTest, OpensOnTheStoredModemAndOkStoresTheChoice) {
    WriteTwoModems();
    WriteProfileInt(kProfModem, 3);
    const int nCode = Run([](CModemConfigDlg& dialog) {
        EXPECT_EQ(FromWx(dialog.GetTitle()), kModemConfigCaption);
        EXPECT_EQ(LabelOf(dialog, IDC_MODEM_PROPERTIES), "Properties");
        wxChoice& modems = ModemList(dialog);
        EXPECT_EQ(modems.GetCount(), 2u);
        EXPECT_EQ(FromWx(modems.GetStringSelection()), "Lab modem");
        modems.SetSelection(0);
        return ClickNow(dialog, wxID_OK);
    });
    EXPECT_EQ(nCode, wxID_OK);
    EXPECT_EQ(ReadProfileInt(kProfModem), 0);
}

TEST_F(ModemConfigGuiTest, OkWithoutASelectionKeepsTheStoredModem) {
    WriteTwoModems();
    WriteProfileInt(kProfModem, 3);
    const int nCode = Run([](CModemConfigDlg& dialog) {
        ModemList(dialog).SetSelection(wxNOT_FOUND);
        return ClickNow(dialog, wxID_OK);
    });
    EXPECT_EQ(nCode, wxID_OK);
    EXPECT_EQ(ReadProfileInt(kProfModem), 3);
}

TEST_F(ModemConfigGuiTest, PropertiesWithoutAModemSaysNoneIsAvailable) {
    WriteProfileInt(kProfModem, 2);
    bool bWarned = false;
    CModemConfigDlg dialog;
    int nCode = wxID_NONE;
    wxTEST_DIALOG(nCode = dialog.ShowModal(), CExpect<CModemConfigDlg>([](CModemConfigDlg& shown) {
                      EXPECT_EQ(ModemList(shown).GetCount(), 0u);
                      ClickNow(shown, IDC_MODEM_PROPERTIES);  // the warning, and no properties dialog
                      return ClickNow(shown, wxID_OK);
                  }),
                  CExpect<wxMessageDialog>([&bWarned](wxMessageDialog& box) {
                      EXPECT_EQ(FromWx(box.GetMessage()), kNoModemText);
                      EXPECT_EQ(FromWx(box.GetTitle()), kNoModemCaption);
                      EXPECT_TRUE((box.GetMessageDialogStyle() & wxICON_EXCLAMATION) != 0);
                      bWarned = true;
                      return wxID_OK;
                  }));
    EXPECT_TRUE(bWarned);
    EXPECT_EQ(nCode, wxID_OK);
    EXPECT_EQ(ReadProfileInt(kProfModem), -1) << "no modem: none configured";
}

// Start on the modem link up to the Modem Configuration dialog, answered by answer; then, with the
// dialog idle again, Quit.
struct NoJobCase {
    const char* szName;
    bool bTwoModems;
    int nAnswer;
    const char* szWarning;  // the message that follows the dialog, or none
};

void PrintTo(const NoJobCase& c, std::ostream* os) { *os << c.szName; }

class ModemNoJobGuiTest : public ModemConfigGuiTest, public ::testing::WithParamInterface<NoJobCase> {};

TEST_P(ModemNoJobGuiTest, NoJobStarts) {
    const NoJobCase& c = GetParam();
    ASSERT_TRUE(StoreAccessWord("abcdef"));
    if (c.bTwoModems) {
        WriteTwoModems();
    }
    bool bConfigShown = false;
    m_script
        .Then("Start", [this] { return ShownProgress(m_wizard) != nullptr; },
              [this] { PostClick(*ShownProgress(m_wizard), IDC_PROGRESS_START); })
        .Then("idle again", [&] { return bConfigShown && ShownProgress(m_wizard) != nullptr &&
                                         IsControlEnabled(*ShownProgress(m_wizard), IDC_PROGRESS_START); },
              [this] {
                  CProgressInfoDlg& progress = *ShownProgress(m_wizard);
                  EXPECT_TRUE(IsControlEnabled(progress, IDC_PROGRESS_BACK));
                  EXPECT_FALSE(g_bBusy.load());
                  PostClick(progress, IDC_PROGRESS_QUIT);
              });
    const auto config = CExpect<CModemConfigDlg>([&](CModemConfigDlg& dialog) {
        bConfigShown = true;
        return ClickNow(dialog, c.nAnswer);
    });
    if (c.szWarning != nullptr) {
        wxTEST_DIALOG(m_wizard.Run(), ExpectSystemSelection(SYS_TKX70), ExpectConnectionType(CONN_MODEM, 1),
                      ExpectUserInfo(UserInfoInput{"down.usr", kNumber, "", -1}), config, CExpectMessage(c.szWarning));
    } else {
        wxTEST_DIALOG(m_wizard.Run(), ExpectSystemSelection(SYS_TKX70), ExpectConnectionType(CONN_MODEM, 1),
                      ExpectUserInfo(UserInfoInput{"down.usr", kNumber, "", -1}), config);
    }
    EXPECT_TRUE(m_script.Done()) << m_script.Pending();
    EXPECT_EQ(m_wizard.Progress().m_monitorText.Text().find("Connecting via MODEM"), std::string::npos);
    EXPECT_EQ(g_nResultCode.load(), -1) << "no session ran";
    EXPECT_EQ(g_nWizardStep.load(), STEP_EXIT);
    EXPECT_EQ(GetProfile().GetProfileString(kSectionNo, "NO1", ""), kNumber);
}

INSTANTIATE_TEST_SUITE_P(Starts, ModemNoJobGuiTest,
                         ::testing::Values(NoJobCase{"Cancelled", true, wxID_CANCEL, nullptr},
                                           NoJobCase{"NotConfigured", false, wxID_OK, kModemNotConfiguredText}),
                         [](const ::testing::TestParamInfo<NoJobCase>& info) { return info.param.szName; });

class ModemJobGuiTest : public GuiE2eTest {
protected:
    void StartModemSystem(SimModemAnswer eAnswer) {
        SimConfig config = SystemConfig(SYS_TKX70);
        config.eLink = SimLinkKind::Modem;
        config.eModemAnswer = eAnswer;
        m_pSim = std::make_unique<CSimSystem>(config);
        std::string strError;
        ASSERT_TRUE(m_pSim->Start(strError)) << strError;
        ASSERT_TRUE(StoreAccessWord(kGuiE2eAccessWord));
        GetProfile().WriteProfileString(kSectionModemDevices, "Modem2", "Simulated modem|" + m_pSim->Address());
        WriteProfileInt(kProfModem, 1);
    }

    CExpect<CUserInfoDlg> ExpectModemUserInfo() {
        return ExpectUserInfo(UserInfoInput{DbFile().string(), kNumber, kGuiE2eAdminPassword, -1});
    }
    static CExpect<CModemConfigDlg> ExpectSimulatedModem() {
        return CExpect<CModemConfigDlg>([](CModemConfigDlg& dialog) {
            EXPECT_EQ(FromWx(ModemList(dialog).GetStringSelection()), "Simulated modem");
            return ClickNow(dialog, wxID_OK);
        });
    }
};

TEST_F(ModemJobGuiTest, WholeDownloadOverAModemCall) {
    StartModemSystem(SimModemAnswer::Connect);
    m_script.Then("Start", [this] { return Progress() != nullptr; },
                  [this] {
                      CProgressInfoDlg& progress = *Progress();
                      EXPECT_EQ(LabelOf(progress, IDC_PROGRESS_DESTINATION_LABEL), "Phone No. :");
                      EXPECT_EQ(LabelOf(progress, IDC_PROGRESS_DESTINATION), kNumber);
                      PostClick(progress, IDC_PROGRESS_START);
                  });
    wxTEST_DIALOG(m_wizard.Run(), ExpectSystemSelection(SYS_TKX70), ExpectConnectionType(CONN_MODEM, 1),
                  ExpectModemUserInfo(), ExpectSimulatedModem(), CExpectMessage("Success to up/download DB !"),
                  ExpectAgain(false));
    EXPECT_TRUE(m_script.Done()) << m_script.Pending();
    EXPECT_TRUE(g_bTransferSuccess.load());
    EXPECT_TRUE(HoldsInOrder(MonitorText(), {"Connecting via MODEM\r\n", "The call is connected\r\n",
                                             "Connecting via MODEM...SUCCESS\r\n", "Accessing system...Success\r\n",
                                             "Sending data...Success\r\n", "Disconnecting Serial Port...Success\r\n"}));
    EXPECT_EQ(g_hModemComm.load(), -1) << "the call was hung up";
    ASSERT_TRUE(m_pSim->WaitForEndedSessions(1, std::chrono::milliseconds(10000)));
    const Bytes file = FileBytes();
    ASSERT_EQ(file.size(), DB_HEADER_SIZE + kTkx70ImageSize);
    EXPECT_EQ(Bytes(file.begin() + DB_HEADER_SIZE, file.end()), m_pSim->ReadImage(m_pSim->BaseAddress(), kTkx70ImageSize));
}

TEST_F(ModemJobGuiTest, QuitWhileTheCallIsPlacedEndsTheProgram) {
    StartModemSystem(SimModemAnswer::Silence);
    const auto tStart = std::chrono::steady_clock::now();
    m_script
        .Then("Start", [this] { return Progress() != nullptr; }, [this] { PostClick(*Progress(), IDC_PROGRESS_START); })
        .Then("the dial waits, with the windows usable",
              [this] { return Progress() != nullptr && MonitorText().find("\r\n..") != std::string::npos; },
              [this] {
                  CProgressInfoDlg& progress = *Progress();
                  EXPECT_FALSE(IsControlEnabled(progress, IDC_PROGRESS_START));
                  EXPECT_FALSE(IsControlEnabled(progress, IDC_PROGRESS_BACK));
                  EXPECT_TRUE(IsControlEnabled(progress, IDC_PROGRESS_QUIT));
                  ASSERT_NE(progress.Monitor(), nullptr);
                  EXPECT_TRUE(progress.Monitor()->IsEnabled());
                  EXPECT_TRUE(HoldsInOrder(progress.Monitor()->ShownText(), {"Connecting via MODEM\n"}));
                  PostClick(progress, IDC_PROGRESS_QUIT);
              });
    wxTEST_DIALOG(m_wizard.Run(), ExpectSystemSelection(SYS_TKX70), ExpectConnectionType(CONN_MODEM, 1),
                  ExpectModemUserInfo(), ExpectSimulatedModem());
    EXPECT_TRUE(m_script.Done()) << m_script.Pending();
    EXPECT_LT(std::chrono::steady_clock::now() - tStart, std::chrono::seconds(30)) << "Quit ended the dial";
    EXPECT_EQ(g_nWizardStep.load(), STEP_EXIT);
    EXPECT_EQ(g_nResultCode.load(), -1) << "no session ran";
    EXPECT_NE(MonitorText().find("Connecting via MODEM...FAIL"), std::string::npos);
    EXPECT_EQ(g_hModemComm.load(), -1);
}

}  // namespace
