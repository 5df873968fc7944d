// Whole upgrades of swxfer with its real dialogs against the simulated system: from the System
// Selection (and the board warning, for TKX-900) to the Wait dialog and the Again dialog, with the
// real session thread, over the serial line by ZMODEM, over the LAN by ZMODEM and by the fast
// path, and over a modem call. The system must hold the image whole, have confirmed its sum and acknowledged the flash-up;
// nothing the job left behind may hold the access word or the administrator password.
#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/radiobut.h>

#include <cstring>
#include <fstream>
#include <memory>

#include "links/AccessWord.h"
#include "links/JobState.h"
#include "links/Numbering.h"
#include "links/StatusLog.h"
#include "platform/Format.h"
#include "platform/ModemDevices.h"
#include "platform/Profile.h"
#include "platform/ProfileKeys.h"
#include "sim/SimSystem.h"
#include "tests/gui/GuiE2eFixture.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/TcpTestPeer.h"
#include "tests/support/TextFiles.h"
#include "transfer/ui/WxText.h"
#include "ui/gui/AgainDlg.h"
#include "ui/gui/ModemConfigDlg.h"
#include "ui/gui/ProgressInfoDlg.h"
#include "upgrade/gui/BoardWarningDlg.h"
#include "upgrade/gui/ImageSelectionDlg.h"
#include "upgrade/gui/UpgradeConnectionTypeDlg.h"
#include "upgrade/gui/UpgradeSystemSelectionDlg.h"
#include "upgrade/gui/UpgradeWizard.h"
#include "upgrade/gui/WaitDlg.h"
#include "upgrade/session/UpgradeSession.h"

namespace {

constexpr size_t kImageSize = 64 * 1024;

struct UpgradeCase {
    const char* szName;
    SimLinkKind eLink;
    int nSystemType;  // the same number in the simulated system's and the upgrade tool's numbering
    const char* szImageName;
    int nLinkId;
    bool bFastPath;
};

void PrintTo(const UpgradeCase& c, std::ostream* pOut) { *pOut << c.szName; }

CExpect<CUpgradeSystemSelectionDlg> ChooseModel(int nSystemType) {
    return CExpect<CUpgradeSystemSelectionDlg>([nSystemType](CUpgradeSystemSelectionDlg& dialog) {
        dynamic_cast<wxRadioButton*>(dialog.FindWindow(kUpgradeModelIdBase + nSystemType))->SetValue(true);
        return ClickNow(dialog, wxID_OK);
    });
}

class GuiE2eUpgradeTest : public GuiTest, public ::testing::WithParamInterface<UpgradeCase> {
protected:
    GuiE2eUpgradeTest() : m_traits(kUpgradeToolTraits) { SetProfile(nullptr); }
    ~GuiE2eUpgradeTest() override {
        m_pSim.reset();
        SetProfile(nullptr);
    }

    void StartSystem(const UpgradeCase& c, SimFault eFault = SimFault::None) {
        SimConfig config;
        config.eFault = eFault;
        config.nSystemType = c.nSystemType;
        config.strAccessWord = kGuiE2eAccessWord;
        std::array<uint8_t, 4> abPassword{};
        std::memcpy(abPassword.data(), kGuiE2eAdminPassword, abPassword.size());
        config.adminPassword = abPassword;
        config.strScratchDir = m_dir.Path().string();
        config.peerTimeLimit = std::chrono::milliseconds(45000);
        config.eLink = c.eLink;
        if (c.eLink == SimLinkKind::Lan) {
            config.strAccessWord.clear();
            config.strLanAddress = FreshLoopbackAddress();
        }
        if (c.eLink == SimLinkKind::Usb) {
            config.strUsbEndpoint = (m_dir.Path() / "usb-device").string();
        }
        m_pSim = std::make_unique<CSimSystem>(config);
        std::string strError;
        ASSERT_TRUE(m_pSim->Start(strError)) << strError;
        if (c.eLink == SimLinkKind::Serial) {
            ASSERT_TRUE(GetProfile().WriteProfileString(kSectionCom, "COM1", m_pSim->Address()));
            ASSERT_TRUE(StoreAccessWord(kGuiE2eAccessWord));
        }
        if (c.eLink == SimLinkKind::Modem) {
            ASSERT_TRUE(GetProfile().WriteProfileString(kSectionModemDevices, "Modem1", "Simulated modem|" + m_pSim->Address()));
            ASSERT_TRUE(WriteProfileInt(kProfModem, 0));
            ASSERT_TRUE(StoreAccessWord(kGuiE2eAccessWord));
        }
        if (c.eLink == SimLinkKind::Usb) {
            ASSERT_TRUE(GetProfile().WriteProfileString("USBConfiguration", "Endpoint", config.strUsbEndpoint));
            ASSERT_TRUE(StoreAccessWord(kGuiE2eAccessWord));
        }
    }

    Bytes WriteImage(const std::string& strName) {
        Bytes image = RandomBytes(kImageSize, 23);
        std::memcpy(image.data(), "QWRTZMLK", 8);
        m_imagePath = m_dir.Path() / strName;
        std::ofstream(m_imagePath, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size());
        return image;
    }

    CProgressInfoDlg* ShownProgress() const {
        CProgressInfoDlg* pDialog = m_wizard.ProgressDialog();
        return pDialog != nullptr && pDialog->IsShown() && pDialog->IsEnabled() ? pDialog : nullptr;
    }

    CScopedToolTraits m_traits;
    CUpgradeWizard m_wizard{m_frontEnd, UpgradeSessionThreadProc, SystemLanguage::English};
    CGuiScript m_script;
    std::unique_ptr<CSimSystem> m_pSim;
    std::filesystem::path m_imagePath;
};

TEST_P(GuiE2eUpgradeTest, FromTheSystemSelectionToTheWaitDialog) {
    const UpgradeCase& c = GetParam();
    StartSystem(c);
    const Bytes image = WriteImage(c.szImageName);
    const std::string strDestination =
        c.eLink == SimLinkKind::Lan ? m_pSim->Address() : c.eLink == SimLinkKind::Modem ? "0 5550123" : "";
    m_script.Then("Start", [this] { return ShownProgress() != nullptr; },
                  [this] { PostClick(*ShownProgress(), IDC_PROGRESS_START); });

    const auto userInfo = CExpect<CImageSelectionDlg>([this, strDestination](CImageSelectionDlg& dialog) {
        TypeInto(dialog, IDC_IMAGE_FILE_NAME, m_imagePath.string());
        if (!strDestination.empty()) {
            TypeInto(dialog, IDC_IMAGE_DESTINATION, strDestination);
        } else {
            dynamic_cast<wxChoice*>(dialog.FindWindow(IDC_IMAGE_PORT))->SetSelection(0);
        }
        TypeInto(dialog, IDC_IMAGE_ADMIN_PASSWORD, kGuiE2eAdminPassword);
        return ClickNow(dialog, wxID_OK);
    });
    bool bWaitShown = false;
    const auto wait = CExpect<CWaitDlg>([&bWaitShown](CWaitDlg& dialog) {
        bWaitShown = true;
        // The simulated system's version text begins "QV".
        EXPECT_EQ(LabelOf(dialog, IDC_WAIT_MESSAGE).find("KQX SW가 성공적으로 전송되었습니다."), 0u);
        return wxID_OK;
    });
    const auto again = CExpect<CAgainDlg>([](CAgainDlg& dialog) { return ClickNow(dialog, wxID_CANCEL); });
    const auto boardWarning = CExpect<CBoardWarningDlg>([](CBoardWarningDlg& dialog) { return ClickNow(dialog, wxID_OK); });
    const auto link = CExpect<CUpgradeConnectionTypeDlg>([&c](CUpgradeConnectionTypeDlg& dialog) {
        auto* pButton = dynamic_cast<wxRadioButton*>(dialog.FindWindow(c.nLinkId));
        pButton->SetValue(true);
        wxCommandEvent click(wxEVT_RADIOBUTTON, c.nLinkId);
        click.SetEventObject(pButton);
        pButton->ProcessWindowEvent(click);
        return ClickNow(dialog, wxID_OK);
    });
    // The modem job's Start opens the Modem Configuration dialog on the stored modem.
    const auto modemConfig = CExpect<CModemConfigDlg>([](CModemConfigDlg& dialog) {
        auto* pModems = dynamic_cast<wxChoice*>(dialog.FindWindow(IDC_MODEM_LIST));
        EXPECT_EQ(FromWx(pModems->GetStringSelection()), "Simulated modem");
        return ClickNow(dialog, wxID_OK);
    });
    if (c.eLink == SimLinkKind::Modem) {
        wxTEST_DIALOG(m_wizard.Run(), ChooseModel(c.nSystemType), link, userInfo, modemConfig, wait, again);
        EXPECT_EQ(g_hModemComm.load(), -1) << "the call was hung up";
    } else if (c.nSystemType == SYS_TKX900) {
        wxTEST_DIALOG(m_wizard.Run(), ChooseModel(c.nSystemType), boardWarning, ChooseModel(c.nSystemType), link,
                      userInfo, wait, again);
    } else {
        wxTEST_DIALOG(m_wizard.Run(), ChooseModel(c.nSystemType), link, userInfo, wait, again);
    }
    EXPECT_TRUE(m_script.Done()) << m_script.Pending();
    EXPECT_TRUE(bWaitShown);
    EXPECT_EQ(g_nWizardStep.load(), STEP_EXIT);

    ASSERT_TRUE(m_pSim->WaitForEndedSessions(1, std::chrono::milliseconds(10000)));
    const SimSessionRecord record = m_pSim->LastSession();
    EXPECT_EQ(record.abUpgradeImage, image);
    EXPECT_EQ(record.nFlashUpRequests, 1);
    EXPECT_TRUE(record.bFlashUpAcked);
    ASSERT_FALSE(record.checksumChecks.empty());
    EXPECT_TRUE(record.checksumChecks.back().bAck);

    const std::string strTrace = ReadText(TraceFilePath());
    EXPECT_NE(strTrace.find("Requesting flash...Success"), std::string::npos);
    // The upgrade tool's fast sends open with the image's size.
    const bool bFastPathRan =
        strTrace.find(FormatText("TCP_FASTDataSend : filesize : %zu bytes", image.size())) != std::string::npos ||
        strTrace.find(FormatText("USB_FASTDataSend : filesize : %zu bytes", image.size())) != std::string::npos;
    EXPECT_EQ(bFastPathRan, c.bFastPath);
    const std::string strProfile = ReadText(ProfileFilePath());
    for (const char* szSecret : {kGuiE2eAccessWord, kGuiE2eAdminPassword}) {
        EXPECT_EQ(strTrace.find(szSecret), std::string::npos);
        EXPECT_EQ(strProfile.find(szSecret), std::string::npos);
    }
}

using GuiE2eUpgradeFailureTest = GuiE2eUpgradeTest;

// A system that takes and confirms the image but never acknowledges the flash-up: the failure
// text, never the Wait dialog, though the image went through.
TEST_F(GuiE2eUpgradeFailureTest, UnacknowledgedFlashUpEndsWithTheFailureText) {
    const UpgradeCase c{"LanFastPathTkx70", SimLinkKind::Lan, SYS_TKX70, "KQ66.BIN", 1027, true};
    StartSystem(c, SimFault::NoFlashUpAck);
    const Bytes image = WriteImage(c.szImageName);
    m_script.Then("Start", [this] { return ShownProgress() != nullptr; },
                  [this] { PostClick(*ShownProgress(), IDC_PROGRESS_START); });
    const auto userInfo = CExpect<CImageSelectionDlg>([this](CImageSelectionDlg& dialog) {
        TypeInto(dialog, IDC_IMAGE_FILE_NAME, m_imagePath.string());
        TypeInto(dialog, IDC_IMAGE_DESTINATION, m_pSim->Address());
        TypeInto(dialog, IDC_IMAGE_ADMIN_PASSWORD, kGuiE2eAdminPassword);
        return ClickNow(dialog, wxID_OK);
    });
    const auto link = CExpect<CUpgradeConnectionTypeDlg>([](CUpgradeConnectionTypeDlg& dialog) {
        dynamic_cast<wxRadioButton*>(dialog.FindWindow(1027))->SetValue(true);
        wxCommandEvent click(wxEVT_RADIOBUTTON, 1027);
        click.SetEventObject(dialog.FindWindow(1027));
        dialog.FindWindow(1027)->ProcessWindowEvent(click);
        return ClickNow(dialog, wxID_OK);
    });
    const auto again = CExpect<CAgainDlg>([](CAgainDlg& dialog) { return ClickNow(dialog, wxID_CANCEL); });
    wxTEST_DIALOG(m_wizard.Run(), ChooseModel(c.nSystemType), link, userInfo,
                  CExpectMessage("Fail to upgrade KQ S/W !\nSee Monitor dialog or trace file"), again);
    EXPECT_TRUE(m_script.Done()) << m_script.Pending();
    EXPECT_FALSE(g_bTransferSuccess.load());
    ASSERT_TRUE(m_pSim->WaitForEndedSessions(1, std::chrono::milliseconds(10000)));
    const SimSessionRecord record = m_pSim->LastSession();
    EXPECT_EQ(record.abUpgradeImage, image);
    EXPECT_GE(record.nFlashUpRequests, 1);
    EXPECT_FALSE(record.bFlashUpAcked);
}

INSTANTIATE_TEST_SUITE_P(Links, GuiE2eUpgradeTest,
                         ::testing::Values(UpgradeCase{"SerialTkx70", SimLinkKind::Serial, SYS_TKX70, "KQ66.BIN", 1045,
                                                       false},
                                           UpgradeCase{"LanZmodemTkx900", SimLinkKind::Lan, SYS_TKX900, "30KQ.BIN",
                                                       1027, false},
                                           UpgradeCase{"LanFastPathTkx70", SimLinkKind::Lan, SYS_TKX70, "KQ66.BIN",
                                                       1027, true},
                                           UpgradeCase{"ModemTkx70", SimLinkKind::Modem, SYS_TKX70, "KQ66.BIN", 1029,
                                                       false},
                                           UpgradeCase{"UsbFastPathTkx70", SimLinkKind::Usb, SYS_TKX70, "KQ66.BIN",
                                                       1028, true}),
                         [](const ::testing::TestParamInfo<UpgradeCase>& info) { return info.param.szName; });

}  // namespace
