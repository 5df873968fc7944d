// The "File Transferring" window: shows one database block or image on its way, from the transfer
// engine's notifications (platform/FrontEnd.h). It is modeless, so that the monitor and the progress
// dialog stay usable beside it; Cancel, Escape and the close box tell the engine through its cancel
// sink, and the engine closes the window when the transfer has ended.
#pragma once

#include <wx/dialog.h>
#include <wx/timer.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/FrontEnd.h"

class CPercentStatic;

class CFileTransferDlg final : public wxDialog {
public:
    CFileTransferDlg(std::shared_ptr<CTransferCancelSink> pCancelSink, uint64_t nTotal);

    void SetField(TransferField field, const std::string& strText);
    // The percent bar at nCurrent of nTotal (a new total sets the range first).
    void SetProgress(uint64_t nCurrent, uint64_t nTotal);

    // The first window of a run costs some 50 ms of the GUI thread (its fonts and widget kinds are
    // loaded then). The front end pays that when it starts, in two shorter steps, rather than in
    // the middle of a job: the banner's font first, then a window that is made and thrown away.
    static void PrepareBanner();
    static void PrepareWindow();

    // The text a control shows (tests read the window through it).
    std::string ControlText(int nId) const;
    const CPercentStatic& Percent() const { return *m_pPercent; }

private:
    void CreateControls();
    void OnCancel(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnElapsedTimer(wxTimerEvent& event);

    std::shared_ptr<CTransferCancelSink> m_pCancelSink;
    CPercentStatic* m_pPercent = nullptr;
    wxTimer m_elapsedTimer;
    long m_nElapsed = 0;
};
