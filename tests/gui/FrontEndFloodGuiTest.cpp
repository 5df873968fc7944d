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

constexpr int kUpdates = 20000;
constexpr int kTickMs = 5;
// Far above a turn of the loop, far below the time the flood takes when it is handled in one go.
constexpr auto kLongestAllowedGap = std::chrono::milliseconds(250);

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
    std::thread engine([this, &bPosted] {
        FrontEndNotification open(NotificationKind::TransferOpen);
        open.nTotal = kUpdates;
        m_frontEnd.Notify(std::move(open));
        m_frontEnd.Notify(FrontEndNotification(NotificationKind::MonitorLine, "first"));
        for (int n = 1; n <= kUpdates; ++n) {
            m_frontEnd.Notify(Text(TransferField::Status, "  Send Sub Packet #" + std::to_string(n)));
            m_frontEnd.Notify(Text(TransferField::Transmitted, std::to_string(n) + " bytes"));
            m_frontEnd.Notify(Progress(static_cast<uint64_t>(n), kUpdates));
            if (n == kUpdates / 2) {
                m_frontEnd.Notify(FrontEndNotification(NotificationKind::MonitorLine, "half"));
            }
        }
        m_frontEnd.Notify(FrontEndNotification(NotificationKind::MonitorLine, "last"));
        m_frontEnd.Notify(FrontEndNotification(NotificationKind::SessionDone));
        bPosted = true;
    });

    wxGUIEventLoop loop;
    wxTimer ticker;
    auto tLast = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration longestGap{};
    std::string strStatus, strTransmitted, strPercent;
    ticker.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        const auto tNow = std::chrono::steady_clock::now();
        longestGap = std::max(longestGap, tNow - tLast);
        tLast = tNow;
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

    EXPECT_LT(longestGap, kLongestAllowedGap)
        << "the loop stood still for "
        << std::chrono::duration_cast<std::chrono::milliseconds>(longestGap).count() << " ms";
    EXPECT_EQ(strStatus, "  Send Sub Packet #" + std::to_string(kUpdates));
    EXPECT_EQ(strTransmitted, std::to_string(kUpdates) + " bytes");
    EXPECT_EQ(strPercent, "100%");
    EXPECT_EQ(client.m_astrLines, (std::vector<std::string>{"first", "half", "last"}));
    EXPECT_EQ(m_frontEnd.TransferWindow(), nullptr);
}

}  // namespace
