// The quit confirmation during an ISDN job. It runs beside the monitor, so it is modeless with an
// event loop of its own and disables the progress dialog meanwhile. "&Yes" (OK) means abort.
#pragma once

#include <wx/dialog.h>

#include "transfer/ui/ModelessLoop.h"

class CQuitConfirmDlg final : public wxDialog {
public:
    CQuitConfirmDlg(wxWindow* pOwner, const char* szCaption);

    // wxID_OK ("&Yes") or wxID_CANCEL ("&No", Escape, the close box, or the end of the session).
    int RunModeless();
    void EndAsNo() { m_loop.End(wxID_CANCEL); }

private:
    wxWindow* m_pOwner;
    CModelessLoop m_loop;
};
