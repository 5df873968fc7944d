// A picture at its natural size; a click sends the parent a command with the control's id.
#pragma once

#include <wx/bitmap.h>
#include <wx/window.h>

class CPictureStatic final : public wxWindow {
public:
    // At (x, y) of the parent's client area, sized to the bitmap (2 more each way with a border).
    CPictureStatic(wxWindow* pParent, int nNotifyId, const wxPoint& at, const wxBitmap& bitmap, long style);

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);

    wxBitmap m_bitmap;
    int m_nNotifyId;
};
