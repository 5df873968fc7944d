#include "transfer/ui/ModelessLoop.h"

#include <wx/evtloop.h>
#include <wx/toplevel.h>

int CModelessLoop::Run(wxTopLevelWindow& window, wxWindow* pOwner) {
    if (pOwner != nullptr) {
        pOwner->Disable();
    }
    window.Show();
    window.Raise();
    if (!m_bEnded) {
        wxGUIEventLoop loop;
        m_pLoop = &loop;
        loop.Run();
        m_pLoop = nullptr;
    }
    window.Hide();
    if (pOwner != nullptr) {
        pOwner->Enable();
    }
    m_bEnded = false;
    return m_nCode;
}

void CModelessLoop::End(int nCode) {
    m_nCode = nCode;
    m_bEnded = true;
    if (m_pLoop == nullptr) {
        return;
    }
    if (m_pLoop->IsRunning()) {
        m_pLoop->Exit(nCode);
    } else {
        // A nested loop (a message box) runs above ours: ours ends when control returns to it.
        m_pLoop->ScheduleExit(nCode);
    }
}
