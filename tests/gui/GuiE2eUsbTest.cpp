// A whole USB download with the real dialogs against the simulated USB device (served on a socket
// of the test's own folder), from system selection to the Again dialog: a TKX-70 by the fast path.
#include <gtest/gtest.h>
#include <wx/msgdlg.h>

#include "links/AccessWord.h"
#include "links/DbFileHeader.h"
#include "links/JobState.h"
#include "links/Numbering.h"
#include "platform/Format.h"
#include "platform/Profile.h"
#include "tests/gui/GuiE2eFixture.h"
#include "tests/gui/WizardSteps.h"
#include "transfer/ui/WxText.h"

namespace {

constexpr uint32_t kTkx70Size = 0x80000;

using GuiE2eUsbTest = GuiE2eTest;

TEST_F(GuiE2eUsbTest, WholeDownloadByTheFastPathFromSystemSelectionToAgain) {
    SimConfig config = SystemConfig(SYS_TKX70);
    config.eLink = SimLinkKind::Usb;
    config.strUsbEndpoint = (m_dir.Path() / "usb-device").string();
    m_pSim = std::make_unique<CSimSystem>(config);
    std::string strError;
    ASSERT_TRUE(m_pSim->Start(strError)) << strError;
    ASSERT_TRUE(GetProfile().WriteProfileString("USBConfiguration", "Endpoint", config.strUsbEndpoint));
    ASSERT_TRUE(StoreAccessWord(kGuiE2eAccessWord));

    m_script.Then("Start", [this] { return Progress() != nullptr; },
                  [this] { PostClick(*Progress(), IDC_PROGRESS_START); });
    const auto success = CExpect<wxMessageDialog>([this](wxMessageDialog& box) {
        EXPECT_EQ(FromWx(box.GetMessage()), "Success to up/download DB !");
        const std::string strShown = MonitorText();
        EXPECT_TRUE(HoldsInOrder(strShown, {"Connecting to USB port...Success", "Accessing system...Success",
                                            "Negotiating...Success", "-----Start USB_FASTDataReceive()",
                                            FormatText("USB_FASTDataReceive : total send : %u bytes", kTkx70Size),
                                            "Sending data...Success", "Disconnecting USB Port...Success"}))
            << strShown;
        return wxID_OK;
    });
    UserInfoInput input;
    input.strFileName = DbFile().string();
    input.strAdminPassword = kGuiE2eAdminPassword;
    wxTEST_DIALOG(m_wizard.Run(), ExpectSystemSelection(SYS_TKX70), ExpectConnectionType(CONN_USB, 1),
                  ExpectUserInfo(input), success, ExpectAgain(false));
    EXPECT_TRUE(m_script.Done()) << m_script.Pending();
    EXPECT_TRUE(g_bTransferSuccess.load());

    ASSERT_TRUE(m_pSim->WaitForEndedSessions(1, std::chrono::milliseconds(10000)));
    EXPECT_EQ(m_pSim->LastSession().eEnd, SimSessionEnd::ServiceEnd);
    const Bytes file = FileBytes();
    ASSERT_EQ(file.size(), DB_HEADER_SIZE + kTkx70Size);
    EXPECT_EQ(file[kDbHeaderLayout.flag1.nOffset], kFlag1Whole);
    EXPECT_TRUE(Bytes(file.begin() + DB_HEADER_SIZE, file.end()) ==
                m_pSim->ReadImage(m_pSim->BaseAddress(), kTkx70Size));
}

}  // namespace
