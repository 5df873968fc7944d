// The percent bar of the "File Transferring" window: a bar that prints its percentage centred
// across its whole width, the done part in the window-text colour with the text in the window
// colour, the rest the other way round. The numbers are CPercentModel's.
#pragma once

#include <wx/window.h>

#include <cstdint>

#include "transfer/ui/PercentModel.h"

class wxDC;

class CPercentStatic final : public wxWindow {
public:
    // The bar over the rectangle (x, y, cx, cy) of the parent's client area; range 100, position 0.
    CPercentStatic(wxWindow* pParent, int nId, const wxRect& rect, long style);

    void SetRange(uint64_t n);
    void SetPos(uint64_t n);
    const CPercentModel& Model() const { return m_model; }

    // Draws the bar at the given size (the paint handler draws into the window; tests draw into a
    // bitmap).
    void Draw(wxDC& dc, const wxSize& size) const;

private:
    void OnPaint(wxPaintEvent& event);
    void Repaint();

    CPercentModel m_model;
};
