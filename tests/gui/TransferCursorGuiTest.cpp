// The wait cursor that the wx front end shows while a transfer's cancel goes out: it comes with
// the engine's notice and goes with the next one, leaving the cursor as it was.
#include <gtest/gtest.h>
#include <wx/evtloop.h>
#include <wx/utils.h>

#include <chrono>
#include <vector>

#include "tests/gui/GuiTestSupport.h"

namespace {

constexpr int kTickMs = 5;
constexpr auto kRealTimeCap = std::chrono::seconds(10);

FrontEndNotification Busy(bool bBusy) {
    FrontEndNotification notification(NotificationKind::TransferBusy);
    notification.nCurrent = bBusy ? 1 : 0;
    return notification;
}

class TransferCursorGuiTest : public GuiTest {};

TEST_F(TransferCursorGuiTest, TheCancelsWaitCursorComesAndGoes) {
    ASSERT_FALSE(wxIsBusy());
    // What the GUI thread's loop shows after each notice, read once the loop has handled it.
    std::vector<bool> seen;
    const std::vector<bool> notices = {true, false};
    wxGUIEventLoop loop;
    wxTimer ticker;
    const auto tCap = std::chrono::steady_clock::now() + kRealTimeCap;
    size_t nPosted = 0;
    ticker.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (nPosted > seen.size() && wxIsBusy() == notices[nPosted - 1]) {
            seen.push_back(wxIsBusy());
        }
        if (nPosted == seen.size() && nPosted < notices.size()) {
            m_frontEnd.Notify(Busy(notices[nPosted++]));
        } else if (seen.size() == notices.size() || std::chrono::steady_clock::now() >= tCap) {
            loop.Exit();
        }
    });
    ticker.Start(kTickMs);
    loop.Run();
    ticker.Stop();
    EXPECT_EQ(seen, notices);
    EXPECT_FALSE(wxIsBusy());
}

}  // namespace
