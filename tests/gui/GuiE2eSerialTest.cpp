// Whole serial jobs with the real dialogs against the simulated system on a pty: an upload of the
// whole TKX-70 database from system selection to the Again dialog, and an upload cancelled in the
// "File Transferring" window (with its Cancel button and with its close box).
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>

#include "dbtool/logic/DialogCaptions.h"
#include "links/DbFileHeader.h"
#include "links/JobState.h"
#include "links/Numbering.h"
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

constexpr int kSimPort = 3;  // "COM3", the port list's third item
const std::string kImageSizeText = std::to_string(kTkx70ImageSize);

// The status lines of a whole serial upload as the monitor window shows them. A line that begins with
// '.' runs on after the one before it; how many wait dots come between two lines depends on timing,
// so each piece here is one line without its leading dots.
const std::vector<std::string> kUploadLines = {
    std::string(kDbBannerShown) + "Connecting to Serial port.\n",
    "Connecting to Serial port...Success\n",
    "Accessing system.\n",
    "ENTER was send",
    "strings were received",
    "access word and ENTER were sent",
    "Accessing system...Success\n",
    "Negotiating.\n",
    "Nego_start was received\n",
    "Password is being confirmed",
    " : Password was confirmed\n",
    "Up/down Service is being requested",
    " : Up/down Service was confirmed\n",
    "Version is being requested",
    " : Got version [" + std::string(kTkx70Version) + "]\n",
    "Selected DB file has valid header...\n",
    "Negotiating...Success\n",
    "DB confirming.\n",
    "-------- Block Number : 1/1 -------\n",
    "Start was requested",
    " : Ready to start\n",
    "DB confirming...Success\n",
    "Sending data.\n",
    "Sending data...Success\n",
    "DB confirming.\n",
    "----------------- Success to set Flag1 : e0\n",
    "DB confirming...Success\n",
    "Finishing service.\n",
    "WriteData[7]: 02 ff 10 02 12 01 03\n",
    "Disconnecting Serial Port.\n",
    "Disconnecting Serial Port...Success\n",
};

class GuiE2eSerialTest : public GuiE2eTest {
protected:
    void SetUpUpload() {
        StartSerialSystem(SystemConfig(SYS_TKX70), kSimPort);
        m_image = RandomBytes(kTkx70ImageSize, 23);
        WriteUploadFile(kTkx70Version, m_image);
    }

    // The User Information dialog of a serial upload to a TKX-70: what it shows, then the job's
    // entries, with the restart box ticked.
    CExpect<CUserInfoDlg> ExpectSerialUploadUserInfo() {
        return CExpect<CUserInfoDlg>([this](CUserInfoDlg& dialog) {
            EXPECT_EQ(FromWx(dialog.GetTitle()), kUserInfoCaption);
            EXPECT_EQ(ValueOf(dialog, IDC_USERINFO_SYSTEM_NAME), "TKX-70");
            EXPECT_EQ(LabelOf(dialog, IDC_USERINFO_FILE_LABEL), "Upload DB File");
            EXPECT_EQ(LabelOf(dialog, IDC_USERINFO_DESTINATION_LABEL), "Destination No. :");
            EXPECT_FALSE(IsControlEnabled(dialog, IDC_USERINFO_DESTINATION));
            EXPECT_TRUE(IsControlEnabled(dialog, IDC_USERINFO_PORT));
            EXPECT_TRUE(IsControlEnabled(dialog, IDC_USERINFO_BAUD));
            EXPECT_TRUE(IsControlEnabled(dialog, IDC_USERINFO_RESET_CHECK));
            EXPECT_FALSE(IsControlEnabled(dialog, IDC_USERINFO_SETTINGS));
            EXPECT_FALSE(IsControlEnabled(dialog, IDC_USERINFO_TEST_METHOD));
            auto* pBaud = dynamic_cast<wxChoice*>(dialog.FindWindow(IDC_USERINFO_BAUD));
            EXPECT_EQ(pBaud->GetCount(), 5u) << "TKX-70 offers no 38400";
            // 19200 baud, where the sender's pacing has no pause between sub-packets.
            EXPECT_EQ(pBaud->GetStringSelection(), "19200");
            EXPECT_EQ(LabelOf(dialog, IDC_USERINFO_RESET_CHECK), kResetCheckLabel);

            TypeInto(dialog, IDC_USERINFO_FILE_NAME, DbFile().string());
            TypeInto(dialog, IDC_USERINFO_ADMIN_PASSWORD, kGuiE2eAdminPassword);
            dynamic_cast<wxChoice*>(dialog.FindWindow(IDC_USERINFO_PORT))->SetSelection(kSimPort - 1);
            dynamic_cast<wxCheckBox*>(dialog.FindWindow(IDC_USERINFO_RESET_CHECK))->SetValue(true);
            return ClickNow(dialog, wxID_OK);
        });
    }

    // The progress dialog as it opens for the upload; then Start.
    void StartTheUpload() {
        m_script.Then("the idle progress dialog shows the serial upload", [this] { return Progress() != nullptr; },
                      [this] {
                          CProgressInfoDlg& progress = *Progress();
                          EXPECT_EQ(LabelOf(progress, IDC_PROGRESS_FILE_LABEL), "Upload DB File");
                          EXPECT_EQ(LabelOf(progress, IDC_PROGRESS_FILE_NAME), DbFile().string());
                          EXPECT_EQ(LabelOf(progress, IDC_PROGRESS_DESTINATION_LABEL), "COM Port :");
                          EXPECT_EQ(LabelOf(progress, IDC_PROGRESS_DESTINATION), "COM3, 19200 bps");
                          EXPECT_EQ(LabelOf(progress, IDC_PROGRESS_RESET_WARNING), kResetWarningText);
                          EXPECT_EQ(LabelOf(progress, IDC_PROGRESS_SYSTEM_NAME), "TKX-70");
                          EXPECT_EQ(LabelOf(progress, IDC_PROGRESS_VERSION), "Unknown");
                          EXPECT_EQ(LabelOf(progress, IDC_PROGRESS_STATUS), "BEGINNING");
                          EXPECT_EQ(LabelOf(progress, IDC_PROGRESS_TOTAL), kImageSizeText);
                          EXPECT_EQ(LabelOf(progress, IDC_PROGRESS_CURRENT), "0");
                          for (int nId : {IDC_PROGRESS_START, IDC_PROGRESS_BACK, IDC_PROGRESS_MONITOR,
                                          IDC_PROGRESS_QUIT}) {
                              EXPECT_TRUE(IsControlEnabled(progress, nId)) << nId;
                          }
                          ASSERT_NE(progress.Monitor(), nullptr);
                          EXPECT_EQ(progress.Monitor()->ShownText(), std::string(kDbBannerShown));
                          PostClick(progress, IDC_PROGRESS_START);
                      });
    }

    // The "File Transferring" window once bytes are on their way.
    static bool TransferUnderWay(CFileTransferDlg* pWindow) {
        return pWindow != nullptr && pWindow->Percent().Model().Pos() > 0;
    }

    Bytes m_image;
};

TEST_F(GuiE2eSerialTest, WholeUploadFromSystemSelectionToAgain) {
    SetUpUpload();
    StartTheUpload();
    m_script
        .Then("the transfer window shows the upload", [this] { return TransferUnderWay(m_frontEnd.TransferWindow()); },
              [this] {
                  CFileTransferDlg& window = *m_frontEnd.TransferWindow();
                  EXPECT_EQ(FromWx(window.GetTitle()), kFileTransferTitle);
                  EXPECT_TRUE(window.IsShown());
                  EXPECT_EQ(window.ControlText(IDC_PROTOCOL), "DB Uploading through SERIAL Port");
                  EXPECT_EQ(window.ControlText(IDC_FILE_NAME), DbFile().string());
                  EXPECT_EQ(window.ControlText(IDC_FILE_SIZE), kImageSizeText + " bytes");
                  EXPECT_EQ(window.Percent().Model().Range(), kTkx70ImageSize);
                  EXPECT_TRUE(IsControlEnabled(window, wxID_CANCEL));

                  // Beside it the progress dialog follows the job, with only the monitor at hand.
                  CProgressInfoDlg* pProgress = Progress();
                  ASSERT_NE(pProgress, nullptr) << "the progress dialog is not usable beside the transfer";
                  EXPECT_EQ(LabelOf(*pProgress, IDC_PROGRESS_VERSION), kTkx70Version);
                  for (int nId : {IDC_PROGRESS_START, IDC_PROGRESS_BACK, IDC_PROGRESS_QUIT}) {
                      EXPECT_FALSE(IsControlEnabled(*pProgress, nId)) << nId;
                  }
                  EXPECT_TRUE(IsControlEnabled(*pProgress, IDC_PROGRESS_MONITOR));
                  ASSERT_NE(pProgress->Monitor(), nullptr);
                  EXPECT_TRUE(pProgress->Monitor()->IsEnabled());
                  EXPECT_TRUE(HoldsInOrder(pProgress->Monitor()->ShownText(),
                                           {"Accessing system...Success\n", "Negotiating...Success\n",
                                            "Sending data.\n"}));
              })
        .Then("the transfer window closes when the block is through",
              [this] {
                  return m_frontEnd.TransferWindow() == nullptr && Progress() != nullptr &&
                         LabelOf(*Progress(), IDC_PROGRESS_CURRENT) == kImageSizeText;
              },
              [] { EXPECT_TRUE(g_bBusy.load()) << "the session is still ending the service"; });

    const auto success = CExpect<wxMessageDialog>([this](wxMessageDialog& box) {
        EXPECT_EQ(FromWx(box.GetMessage()), "Success to up/download DB !");
        // The monitor is still open behind the box and shows the whole job.
        CProgressInfoDlg* pProgress = m_wizard.ProgressDialog();
        EXPECT_TRUE(pProgress != nullptr && pProgress->Monitor() != nullptr);
        if (pProgress != nullptr && pProgress->Monitor() != nullptr) {
            EXPECT_TRUE(HoldsInOrder(pProgress->Monitor()->ShownText(), kUploadLines));
        }
        return wxID_OK;
    });
    wxTEST_DIALOG(m_wizard.Run(), ExpectSystemSelection(SYS_TKX70), ExpectConnectionType(CONN_SERIAL, 0),
                  ExpectSerialUploadUserInfo(), success, ExpectAgain(false));
    EXPECT_TRUE(m_script.Done()) << m_script.Pending();
    EXPECT_EQ(g_nWizardStep.load(), STEP_EXIT);
    EXPECT_TRUE(g_bTransferSuccess.load());
    EXPECT_EQ(FindShownWindow(kMonitorCaption), nullptr) << "the end of the session closes the monitor";

    ASSERT_TRUE(m_pSim->WaitForEndedSessions(1, std::chrono::milliseconds(10000)));
    const SimSessionRecord record = m_pSim->LastSession();
    EXPECT_TRUE(record.bAccessWordOk);
    ASSERT_EQ(record.passwordChecks.size(), 1u);
    EXPECT_TRUE(record.passwordChecks[0].bAccepted) << "the password typed in the dialog";
    ASSERT_EQ(record.dataSteps.size(), 1u);
    EXPECT_TRUE(record.dataSteps[0].bCompleted) << record.dataSteps[0].strOutcome;
    ASSERT_TRUE(record.serviceEnd.has_value());
    EXPECT_EQ(record.serviceEnd->bRestartFlag, 1) << "the restart box was ticked";
    EXPECT_EQ(m_pSim->ReadImage(m_pSim->BaseAddress(), kTkx70ImageSize), m_image);
    // The file keeps its image and now holds the whole range's bits.
    const Bytes file = FileBytes();
    ASSERT_EQ(file.size(), DB_HEADER_SIZE + kTkx70ImageSize);
    EXPECT_EQ(file[kDbHeaderLayout.flag1.nOffset], kFlag1Whole);
    EXPECT_EQ(Bytes(file.begin() + DB_HEADER_SIZE, file.end()), m_image);
    // What the dialogs stored for the next job (never the password).
    EXPECT_EQ(ReadProfileString(kProfDBFileName), DbFile().string());
    EXPECT_EQ(ReadProfileInt(kProfPortNumber), kSimPort - 1);
    EXPECT_EQ(ReadProfileInt(kProfBaudRate), 4);
    EXPECT_EQ(ReadProfileInt(kProfResetCheck), 1);
}

enum class CancelBy { Button, CloseBox };

void PrintTo(CancelBy eBy, std::ostream* os) { *os << (eBy == CancelBy::Button ? "the Cancel button" : "the close box"); }

class GuiE2eSerialCancelTest : public GuiE2eSerialTest, public ::testing::WithParamInterface<CancelBy> {};

TEST_P(GuiE2eSerialCancelTest, CancelInTheTransferWindowFailsTheJob) {
    SetUpUpload();
    StartTheUpload();
    m_script
        .Then("cancel the transfer under way", [this] { return TransferUnderWay(m_frontEnd.TransferWindow()); },
              [this] {
                  CFileTransferDlg& window = *m_frontEnd.TransferWindow();
                  if (GetParam() == CancelBy::Button) {
                      PostClick(window, wxID_CANCEL);
                  } else {
                      PostClose(window);
                  }
              })
        .Then("the engine closes the window", [this] { return m_frontEnd.TransferWindow() == nullptr; },
              [this] { EXPECT_NE(Progress(), nullptr); });
    wxTEST_DIALOG(m_wizard.Run(), ExpectSystemSelection(SYS_TKX70), ExpectConnectionType(CONN_SERIAL, 0),
                  ExpectSerialUploadUserInfo(), CExpectMessage(kFailureText), ExpectAgain(false));
    EXPECT_TRUE(m_script.Done()) << m_script.Pending();
    EXPECT_FALSE(g_bTransferSuccess.load());
    EXPECT_EQ(g_nWizardStep.load(), STEP_EXIT);
    EXPECT_TRUE(HoldsInOrder(MonitorText(), {"Sending data.\r\n", "Sending data...Fail\r\n", "Finishing service.\r\n",
                                             "Disconnecting Serial Port...Success\r\n"}));

    ASSERT_TRUE(m_pSim->WaitForEndedSessions(1, std::chrono::milliseconds(10000)));
    const SimSessionRecord record = m_pSim->LastSession();
    ASSERT_EQ(record.dataSteps.size(), 1u);
    EXPECT_FALSE(record.dataSteps[0].bCompleted) << record.dataSteps[0].strOutcome;
    ASSERT_TRUE(record.serviceEnd.has_value());
    EXPECT_EQ(record.serviceEnd->bRestartFlag, 0) << "a failed upload never asks for a restart";
    EXPECT_NE(m_pSim->ReadImage(m_pSim->BaseAddress(), kTkx70ImageSize), m_image);
}

INSTANTIATE_TEST_SUITE_P(Window, GuiE2eSerialCancelTest, ::testing::Values(CancelBy::Button, CancelBy::CloseBox),
                         [](const ::testing::TestParamInfo<CancelBy>& info) {
                             return info.param == CancelBy::Button ? "CancelButton" : "CloseBox";
                         });

}  // namespace
