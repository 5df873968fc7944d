// The wx front end under a transfer's flood of window updates: the GUI thread's event loop keeps
// turning (a fast engine must not freeze the windows), and the "File Transferring" window ends with
// the latest value of every field, the monitor lines in their order.
#include <gtest/gtest.h>
#include <wx/evtloop.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "tests/gui/GuiTestSupport.h"
#include "transfer/ui/FileTransferDlg.h"
#include "transfer/ui/FileTransferLayout.h"
#include "transfer/ui/PercentStatic.h"

namespace {

constexpr int kTickMs = 5;
// The flood goes on until the loop has turned this many times during it, or until a cap far beyond
// what a turning loop needs, which fails the test.
constexpr int kTurnsDuringFlood = 3;
constexpr int kUpdateCap = 1000000;
constexpr auto kRealTimeCap = std::chrono::seconds(20);

class CRecordingClient final : public CFrontEndClient {
public:
    void OnMonitorLine(const std::string& strLine) override { m_astrLines.push_back(strLine); }
    void OnSessionDone() override { m_bDone = true; }

    std::vector<std::string> m_astrLines;
    bool m_bDone = false;
};

FrontEndNotification Text(TransferField field, const std::string& strText) {
    FrontEndNotification notification(NotificationKind::TransferText, strText);
    notification.field = field;
    return notification;
}

FrontEndNotification Progress(uint64_t nCurrent, uint64_t nTotal) {
    FrontEndNotification notification(NotificationKind::TransferProgress);
    notification.nCurrent = nCurrent;
    notification.nTotal = nTotal;
    return notification;
}

class FrontEndFloodGuiTest : public GuiTest {};

TEST_F(FrontEndFloodGuiTest, EventLoopKeepsTurningAndTheWindowEndsWithTheLatestValues) {
    CRecordingClient client;
    m_frontEnd.SetClient(&client);
    std::atomic<bool> bPosted{false};
    std::atomic<int> nTurnsDuringFlood{0};
    int nUpdates = 0;
    // The engine floods the front end with no pause until the GUI thread's loop has turned a few
    // times meanwhile: a front end that kept the loop busy with the flood never lets it turn, and
    // the flood runs into its cap. How fast either thread runs does not matter.
    std::thread engine([&] {
        FrontEndNotification open(NotificationKind::TransferOpen);
        open.nTotal = kUpdateCap;
        m_frontEnd.Notify(std::move(open));
        m_frontEnd.Notify(FrontEndNotification(NotificationKind::MonitorLine, "first"));
        const auto tCap = std::chrono::steady_clock::now() + kRealTimeCap;
        while (nTurnsDuringFlood.load() < kTurnsDuringFlood && nUpdates < kUpdateCap &&
               std::chrono::steady_clock::now() < tCap) {
            ++nUpdates;
            m_frontEnd.Notify(Text(TransferField::Status, "  Send Sub Packet #" + std::to_string(nUpdates)));
            m_frontEnd.Notify(Text(TransferField::Transmitted, std::to_string(nUpdates) + " bytes"));
            m_frontEnd.Notify(Progress(static_cast<uint64_t>(nUpdates), kUpdateCap));
            if (nUpdates == 1) {
                m_frontEnd.Notify(FrontEndNotification(NotificationKind::MonitorLine, "during"));
            }
        }
        m_frontEnd.Notify(Progress(kUpdateCap, kUpdateCap));
        m_frontEnd.Notify(FrontEndNotification(NotificationKind::MonitorLine, "last"));
        m_frontEnd.Notify(FrontEndNotification(NotificationKind::SessionDone));
        bPosted = true;
    });

    wxGUIEventLoop loop;
    wxTimer ticker;
    std::string strStatus, strTransmitted, strPercent;
    ticker.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (!bPosted) {
            nTurnsDuringFlood.fetch_add(1);
        }
        if (CFileTransferDlg* pWindow = m_frontEnd.TransferWindow()) {
            strStatus = pWindow->ControlText(IDC_TRANSFER_STATUS);
            strTransmitted = pWindow->ControlText(IDC_TRANSMITTED);
            strPercent = pWindow->Percent().Model().Text();
        }
        if (bPosted && client.m_bDone) {
            m_frontEnd.Notify(FrontEndNotification(NotificationKind::TransferClose));
            loop.Exit();
        }
    });
    ticker.Start(kTickMs);
    loop.Run();
    ticker.Stop();
    engine.join();
    m_frontEnd.SetClient(nullptr);

    EXPECT_GE(nTurnsDuringFlood.load(), kTurnsDuringFlood)
        << "the loop stood still through " << nUpdates << " updates";
    EXPECT_EQ(strStatus, "  Send Sub Packet #" + std::to_string(nUpdates));
    EXPECT_EQ(strTransmitted, std::to_string(nUpdates) + " bytes");
    EXPECT_EQ(strPercent, "100%");
    EXPECT_EQ(client.m_astrLines, (std::vector<std::string>{"first", "during", "last"}));
    EXPECT_EQ(m_frontEnd.TransferWindow(), nullptr);
}

}  // namespace
