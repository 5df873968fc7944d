#include "transfer/ui/PercentStatic.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

#include "transfer/ui/WxText.h"

namespace {

// One part of the bar: its background and the text in the other colour, both clipped to the part.
void DrawPart(wxDC& dc, const wxRect& part, const wxColour& background, const wxColour& foreground,
              const wxString& text, const wxPoint& textAt) {
    if (part.IsEmpty()) {
        return;
    }
    wxDCClipper clipper(dc, part);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(background));
    dc.DrawRectangle(part);
    dc.SetTextForeground(foreground);
    dc.SetTextBackground(background);
    dc.DrawText(text, textAt);
}

}  // namespace

CPercentStatic::CPercentStatic(wxWindow* pParent, int nId, const wxRect& rect, long style)
    : wxWindow(pParent, nId, rect.GetPosition(), rect.GetSize(), style | wxFULL_REPAINT_ON_RESIZE) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CPercentStatic::OnPaint, this);
}

void CPercentStatic::SetRange(uint64_t n) {
    m_model.SetRange(n);
    Repaint();
}

void CPercentStatic::SetPos(uint64_t n) {
    if (m_model.SetPos(n)) {
        Repaint();
    }
}

void CPercentStatic::Repaint() {
    Refresh(false);
    Update();
}

void CPercentStatic::Draw(wxDC& dc, const wxSize& size) const {
    const wxColour window = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    const wxColour windowText = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    dc.SetFont(GetFont());
    const wxString text = ToWx(m_model.Text());
    wxCoord nTextWidth = 0;
    dc.GetTextExtent(text, &nTextWidth, nullptr);
    wxCoord nLetterHeight = 0;
    dc.GetTextExtent("X", nullptr, &nLetterHeight);
    const wxPoint textAt(size.x / 2 - nTextWidth / 2, (size.y - nLetterHeight) / 2);

    const int nDone = m_model.DoneWidth(size.x);
    DrawPart(dc, wxRect(0, 0, nDone, size.y), windowText, window, text, textAt);
    DrawPart(dc, wxRect(nDone, 0, size.x - nDone, size.y), window, windowText, text, textAt);
}

void CPercentStatic::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    Draw(dc, GetClientSize());
}
