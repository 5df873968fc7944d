// The "File Transferring" window's controls drawn for real: the percent bar's two colour schemes
// and the elapsed-time field fed by the window's own timer.
#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/settings.h>

#include <chrono>

#include "tests/gui/GuiTestSupport.h"
#include "transfer/ui/FileTransferDlg.h"
#include "transfer/ui/FileTransferLayout.h"
#include "transfer/ui/PercentStatic.h"

namespace {

class TransferControlsGuiTest : public GuiTest {};

wxColour PixelAt(const wxImage& image, int x, int y) {
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

TEST_F(TransferControlsGuiTest, PercentBarDrawsTheDonePartInSwappedColours) {
    wxFrame frame(nullptr, wxID_ANY, "percent");
    auto* pBar = new CPercentStatic(&frame, IDC_PERCENT, wxRect(0, 0, 156, 20), wxBORDER_NONE);
    const wxColour window = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    const wxColour windowText = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    ASSERT_NE(window, windowText);

    struct Case {
        uint64_t nRange;
        uint64_t nPos;
        int nDoneRight;  // first column of the rest
    };
    for (const Case& c : {Case{200, 50, 39}, Case{100, 100, 156}, Case{0, 10, 0}, Case{100, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.nPos << " of " << c.nRange);
        pBar->SetRange(c.nRange);
        pBar->SetPos(c.nPos);
        wxBitmap bitmap(156, 20, 24);
        {
            wxMemoryDC dc(bitmap);
            pBar->Draw(dc, wxSize(156, 20));
        }
        const wxImage image = bitmap.ConvertToImage();
        // Top row, clear of the centred text.
        if (c.nDoneRight > 0) {
            EXPECT_EQ(PixelAt(image, 2, 1), windowText);
            EXPECT_EQ(PixelAt(image, c.nDoneRight - 1, 1), windowText);
        }
        if (c.nDoneRight < 156) {
            EXPECT_EQ(PixelAt(image, c.nDoneRight, 1), window);
            EXPECT_EQ(PixelAt(image, 153, 1), window);
        }
    }
}

TEST_F(TransferControlsGuiTest, WindowCountsTheElapsedSecondsFromZero) {
    CFileTransferDlg window(nullptr, 1000);
    window.Show();
    EXPECT_EQ(window.ControlText(IDC_ELAPSED), "0 seconds");
    EXPECT_EQ(window.ControlText(IDC_ESTIMATED), "0 seconds");
    EXPECT_EQ(window.ControlText(IDC_TRANSFER_STATUS), "In Construction...");
    EXPECT_EQ(window.Percent().Model().Range(), 1000u);

    // The first tick of the one-second timer shows zero. The loop runs until the text changes (or
    // a limit far beyond the tick passes), however late the tick comes.
    wxGUIEventLoop loop;
    wxTimer look;
    const auto tLimit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    look.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (window.ControlText(IDC_ELAPSED) != "0 seconds" || std::chrono::steady_clock::now() > tLimit) {
            loop.Exit();
        }
    });
    look.Start(20);
    loop.Run();
    look.Stop();
    EXPECT_EQ(window.ControlText(IDC_ELAPSED), "00:00.00");

    window.SetProgress(3000, 4000);
    EXPECT_EQ(window.Percent().Model().Range(), 4000u);
    EXPECT_EQ(window.Percent().Model().Text(), "75%");
}

}  // namespace
