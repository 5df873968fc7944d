#include "transfer/ui/PictureStatic.h"

#include <wx/dcclient.h>

namespace {
wxSize SizeFor(const wxBitmap& bitmap, long style) {
    const int nBorder = (style & wxBORDER_MASK) != 0 && (style & wxBORDER_NONE) == 0 ? 2 : 0;
    return wxSize(bitmap.GetWidth() + nBorder, bitmap.GetHeight() + nBorder);
}
}  // namespace

CPictureStatic::CPictureStatic(wxWindow* pParent, int nNotifyId, const wxPoint& at, const wxBitmap& bitmap,
                               long style)
    : wxWindow(pParent, wxID_ANY, at, SizeFor(bitmap, style), style), m_bitmap(bitmap), m_nNotifyId(nNotifyId) {
    Bind(wxEVT_PAINT, &CPictureStatic::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CPictureStatic::OnLeftDown, this);
}

void CPictureStatic::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    dc.DrawBitmap(m_bitmap, 0, 0);
}

void CPictureStatic::OnLeftDown(wxMouseEvent&) {
    wxCommandEvent command(wxEVT_COMMAND_LEFT_CLICK, m_nNotifyId);
    command.SetEventObject(this);
    GetParent()->GetEventHandler()->ProcessEvent(command);
}
