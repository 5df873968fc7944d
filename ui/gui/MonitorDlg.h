// The "Monitor Trace" window: a modeless window beside the progress dialog that shows the monitor
// text (CMonitorText) and follows it as status lines arrive. "Cancel", Escape and the close box ask
// the owner to close it; Enter does nothing.
#pragma once

#include <wx/dialog.h>

#include <cstdint>
#include <functional>
#include <string>

class CMonitorText;
class wxTextCtrl;

inline constexpr int IDC_MONITOR_TEXT = 1029;

class CMonitorDlg final : public wxDialog {
public:
    // Shown at its place, with the whole text and the last line in view.
    CMonitorDlg(const CMonitorText& text, const char* szCaption, std::function<void()> onCancel);

    // Shows what was added to the text since the last call (or all of it, when it was replaced).
    void ShowNewText();
    // What the text control holds.
    std::string ShownText() const;

private:
    void OnCancel();

    const CMonitorText& m_text;
    std::function<void()> m_onCancel;
    wxTextCtrl* m_pText = nullptr;
    uint64_t m_nShownGeneration = 0;
    size_t m_nShownLength = 0;
};
