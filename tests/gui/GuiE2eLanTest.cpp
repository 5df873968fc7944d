// Whole LAN downloads with the real dialogs against the simulated system on a loopback address of the
// test's own, from system selection to the Again dialog: a TKX-70 by the fast path (the data
// connection on port 9777) and a TKX-500 whose version text has none, by ZMODEM on the control
// connection. No access word is asked for on this link.
#include <gtest/gtest.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <cstring>

#include "dbtool/logic/DialogCaptions.h"
#include "links/AccessWord.h"
#include "links/DbFileHeader.h"
#include "links/JobState.h"
#include "links/Numbering.h"
#include "platform/Format.h"
#include "platform/Profile.h"
#include "platform/ProfileKeys.h"
#include "tests/gui/GuiE2eFixture.h"
#include "tests/gui/WizardSteps.h"
#include "transfer/ui/FileTransferDlg.h"
#include "transfer/ui/FileTransferLayout.h"
#include "transfer/ui/PercentStatic.h"
#include "transfer/ui/WxText.h"
#include "ui/gui/MonitorDlg.h"
#include "ui/logic/MonitorText.h"
#include "ui/logic/ProgressInfo.h"

namespace {

struct LanDownloadCase {
    const char* szName;
    int nSystemType;
    const char* szSystemName;
    const char* szVersion;
    uint32_t dwBlockSize;
    bool bFastPath;
};

void PrintTo(const LanDownloadCase& c, std::ostream* os) { *os << c.szName; }

class GuiE2eLanTest : public GuiE2eTest, public ::testing::WithParamInterface<LanDownloadCase> {
protected:
    // The User Information dialog of a LAN download: what it shows, then the file, the system's
    // address and the administrator password.
    CExpect<CUserInfoDlg> ExpectLanDownloadUserInfo() {
        return CExpect<CUserInfoDlg>([this](CUserInfoDlg& dialog) {
            EXPECT_EQ(FromWx(dialog.GetTitle()), kUserInfoCaption);
            EXPECT_EQ(ValueOf(dialog, IDC_USERINFO_SYSTEM_NAME), GetParam().szSystemName);
            EXPECT_EQ(LabelOf(dialog, IDC_USERINFO_FILE_LABEL), "Download DB File");
            EXPECT_EQ(LabelOf(dialog, IDC_USERINFO_DESTINATION_LABEL), "IP Address :");
            EXPECT_TRUE(IsControlEnabled(dialog, IDC_USERINFO_DESTINATION));
            EXPECT_EQ(ValueOf(dialog, IDC_USERINFO_DESTINATION), "") << "a fresh profile has no history";
            for (int nId : {IDC_USERINFO_PORT, IDC_USERINFO_BAUD, IDC_USERINFO_SETTINGS, IDC_USERINFO_TEST_METHOD,
                            IDC_USERINFO_RESET_CHECK}) {
                EXPECT_FALSE(IsControlEnabled(dialog, nId)) << nId;
            }
            TypeInto(dialog, IDC_USERINFO_FILE_NAME, DbFile().string());
            TypeInto(dialog, IDC_USERINFO_DESTINATION, m_pSim->Address());
            TypeInto(dialog, IDC_USERINFO_ADMIN_PASSWORD, kGuiE2eAdminPassword);
            return ClickNow(dialog, wxID_OK);
        });
    }
};

TEST_P(GuiE2eLanTest, WholeDownloadFromSystemSelectionToAgain) {
    const LanDownloadCase& c = GetParam();
    SimConfig config = SystemConfig(c.nSystemType);
    config.strVersion = c.szVersion;
    StartLanSystem(config);
    const std::string strBlockSize = std::to_string(c.dwBlockSize);

    m_script
        .Then("the idle progress dialog shows the LAN download", [this] { return Progress() != nullptr; },
              [this, &c, &strBlockSize] {
                  CProgressInfoDlg& progress = *Progress();
                  EXPECT_EQ(LabelOf(progress, IDC_PROGRESS_FILE_LABEL), "Download DB File");
                  EXPECT_EQ(LabelOf(progress, IDC_PROGRESS_FILE_NAME), DbFile().string());
                  EXPECT_EQ(LabelOf(progress, IDC_PROGRESS_DESTINATION_LABEL), "IP Address :");
                  EXPECT_EQ(LabelOf(progress, IDC_PROGRESS_DESTINATION), m_pSim->Address());
                  EXPECT_EQ(LabelOf(progress, IDC_PROGRESS_RESET_WARNING), "");
                  EXPECT_EQ(LabelOf(progress, IDC_PROGRESS_SYSTEM_NAME), c.szSystemName);
                  EXPECT_EQ(LabelOf(progress, IDC_PROGRESS_VERSION), "Unknown");
                  EXPECT_EQ(LabelOf(progress, IDC_PROGRESS_TOTAL), strBlockSize);
                  for (int nId : {IDC_PROGRESS_START, IDC_PROGRESS_BACK, IDC_PROGRESS_MONITOR,
                                  IDC_PROGRESS_QUIT}) {
                      EXPECT_TRUE(IsControlEnabled(progress, nId)) << nId;
                  }
                  ASSERT_NE(progress.Monitor(), nullptr);
                  EXPECT_EQ(progress.Monitor()->ShownText(), std::string(kDbBannerShown));
                  PostClick(progress, IDC_PROGRESS_START);
              })
        .Then("the transfer window names the LAN download",
              [this] {
                  CFileTransferDlg* pWindow = m_frontEnd.TransferWindow();
                  return pWindow != nullptr && pWindow->ControlText(IDC_PROTOCOL) == "DB downloading through LAN";
              },
              [this, &c] {
                  CFileTransferDlg& window = *m_frontEnd.TransferWindow();
                  EXPECT_EQ(FromWx(window.GetTitle()), kFileTransferTitle);
                  EXPECT_TRUE(window.IsShown());
                  EXPECT_EQ(window.Percent().Model().Range(), c.dwBlockSize);
                  EXPECT_TRUE(IsControlEnabled(window, wxID_CANCEL));
                  CProgressInfoDlg* pProgress = Progress();
                  ASSERT_NE(pProgress, nullptr) << "the progress dialog is not usable beside the transfer";
                  EXPECT_EQ(LabelOf(*pProgress, IDC_PROGRESS_VERSION), c.szVersion);
                  for (int nId : {IDC_PROGRESS_START, IDC_PROGRESS_BACK, IDC_PROGRESS_QUIT}) {
                      EXPECT_FALSE(IsControlEnabled(*pProgress, nId)) << nId;
                  }
                  EXPECT_TRUE(IsControlEnabled(*pProgress, IDC_PROGRESS_MONITOR));
                  ASSERT_NE(pProgress->Monitor(), nullptr);
                  EXPECT_TRUE(pProgress->Monitor()->IsEnabled());
              })
        .Then("the transfer window closes", [this] { return m_frontEnd.TransferWindow() == nullptr; }, [] {});

    const auto success = CExpect<wxMessageDialog>([this, &c](wxMessageDialog& box) {
        EXPECT_EQ(FromWx(box.GetMessage()), "Success to up/download DB !");
        CProgressInfoDlg* pProgress = m_wizard.ProgressDialog();
        EXPECT_TRUE(pProgress != nullptr && pProgress->Monitor() != nullptr);
        if (pProgress != nullptr && pProgress->Monitor() != nullptr) {
            const std::string strFastLine = FormatText("TCP_FASTDataReceive : total send : %u bytes", c.dwBlockSize);
            std::vector<std::string> lines = {
                std::string(kDbBannerShown) + "Creating Thread.", "Creating Thread...Success",
                "IP : " + m_pSim->Address(), "Connecting to system...Success", "Nego_start was received",
                " : Password was confirmed", " : Up/Download Service was confirmed",
                " : Got version [" + std::string(c.szVersion) + "]", "Success to make DB header file",
                "Negotiating...Success", "-------- Block Number : 1/1 -------",
                FormatText("DB Address = 0x%X, DB Size = 0x%X", m_pSim->BaseAddress(), c.dwBlockSize),
                " : Ready to start", "Sending data.", "Sending data...Success", "DB information confirming.",
                "----------------- Success to set Flag1 : e0", "Send service end.", "Disconnecting...Success",
                "Erase up/downloading process...Success"};
            if (c.bFastPath) {
                lines.insert(lines.begin() + 14, strFastLine);
            }
            const std::string strShown = pProgress->Monitor()->ShownText();
            EXPECT_TRUE(HoldsInOrder(strShown, lines));
            EXPECT_EQ(strShown.find(strFastLine) != std::string::npos, c.bFastPath);
        }
        return wxID_OK;
    });
    wxTEST_DIALOG(m_wizard.Run(), ExpectSystemSelection(c.nSystemType), ExpectConnectionType(CONN_TCP, 1),
                  ExpectLanDownloadUserInfo(), success, ExpectAgain(false));
    EXPECT_TRUE(m_script.Done()) << m_script.Pending();
    EXPECT_EQ(g_nWizardStep.load(), STEP_EXIT);
    EXPECT_TRUE(g_bTransferSuccess.load());
    EXPECT_EQ(FindShownWindow(kMonitorCaption), nullptr) << "the end of the session closes the monitor";
    EXPECT_FALSE(LoadAccessWord().has_value()) << "the LAN link needs no access word";

    ASSERT_TRUE(m_pSim->WaitForEndedSessions(1, std::chrono::milliseconds(10000)));
    const SimSessionRecord record = m_pSim->LastSession();
    ASSERT_EQ(record.passwordChecks.size(), 1u);
    EXPECT_TRUE(record.passwordChecks[0].bAccepted) << "the password typed in the dialog";
    EXPECT_EQ(record.abServicesAccepted, std::vector<uint8_t>{SVC_DOWNLOAD});
    ASSERT_EQ(record.dataSteps.size(), 1u);
    EXPECT_TRUE(record.dataSteps[0].bCompleted) << record.dataSteps[0].strOutcome;
    EXPECT_EQ(record.eEnd, SimSessionEnd::ServiceEnd);

    // The file: a fresh header for the model and the system's version, the whole range's bits, the
    // system's database.
    const Bytes file = FileBytes();
    ASSERT_EQ(file.size(), DB_HEADER_SIZE + c.dwBlockSize);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 11), kDbProductText);
    EXPECT_EQ(std::string(file.begin() + kDbHeaderLayout.version.nOffset,
                          file.begin() + kDbHeaderLayout.version.nOffset + std::strlen(c.szVersion)),
              c.szVersion);
    EXPECT_TRUE(std::equal(std::begin(DB_HEADER_MAGIC), std::end(DB_HEADER_MAGIC),
                           file.begin() + kDbHeaderLayout.magic.nOffset));
    EXPECT_EQ(file[kDbHeaderLayout.flag1.nOffset], kFlag1Whole);
    EXPECT_TRUE(Bytes(file.begin() + DB_HEADER_SIZE, file.end()) ==
                m_pSim->ReadImage(m_pSim->BaseAddress(), c.dwBlockSize));
    // The history holds the address for the next job.
    EXPECT_EQ(GetProfile().GetProfileString(kSectionIp, "IP1", ""), m_pSim->Address());
    EXPECT_EQ(GetProfile().GetProfileInt(kSectionIp, "IPORDER", -1), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Models, GuiE2eLanTest,
    ::testing::Values(LanDownloadCase{"FastPathTkx70", SYS_TKX70, "TKX-70", "QV66P-A1.20", 0x80000, true},
                      LanDownloadCase{"ZmodemTkx500", SYS_TKX500, "TKX-500", "QV90P-A1.20", 0x90000, false}),
    [](const ::testing::TestParamInfo<LanDownloadCase>& info) { return info.param.szName; });

}  // namespace
