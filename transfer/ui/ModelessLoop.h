// Runs a window as a modal dialog would, but without ShowModal(): under wxGTK a window shown with
// ShowModal() takes input from every other window, so a window beside which another must stay
// usable (the monitor beside the progress dialog) is shown modeless and driven by an event loop of
// its own. The owner, if any, is disabled meanwhile, as a modal dialog disables its owner.
#pragma once

class wxTopLevelWindow;
class wxWindow;
class wxGUIEventLoop;

class CModelessLoop {
public:
    // Shows the window and returns the code given to End once the loop has ended; hides it then.
    int Run(wxTopLevelWindow& window, wxWindow* pOwner);
    // From a handler while Run runs (or before, during the window's set-up): ends the run.
    void End(int nCode);

private:
    wxGUIEventLoop* m_pLoop = nullptr;
    bool m_bEnded = false;
    int m_nCode = 0;
};
