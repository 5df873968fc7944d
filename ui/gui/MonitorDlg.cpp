#include "ui/gui/MonitorDlg.h"

#include <wx/button.h>
#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "transfer/ui/WxText.h"
#include "ui/logic/MonitorText.h"
#include "ui/logic/ProgressInfo.h"

CMonitorDlg::CMonitorDlg(const CMonitorText& text, const char* szCaption, std::function<void()> onCancel)
    : wxDialog(nullptr, wxID_ANY, wxString::FromUTF8(szCaption), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxMINIMIZE_BOX | wxRESIZE_BORDER),
      m_text(text),
      m_onCancel(std::move(onCancel)) {
    m_pText = new wxTextCtrl(this, IDC_MONITOR_TEXT, "", wxDefaultPosition, wxSize(480, 400), wxTE_MULTILINE);
    auto* pTop = new wxBoxSizer(wxVERTICAL);
    pTop->Add(m_pText, 1, wxALL | wxEXPAND, 6);
    pTop->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL | wxALIGN_RIGHT, 6);
    SetSizerAndFit(pTop);

    const wxSize screen = wxGetDisplaySize();
    const WindowPlace place = MonitorPlace(screen.x, screen.y);
    Move(place.x, place.y);

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        if (!event.CanVeto()) {
            Destroy();
            return;
        }
        event.Veto();
        OnCancel();
    });
    ShowNewText();
    Show();
}

void CMonitorDlg::ShowNewText() {
    const std::string& strText = m_text.Text();
    if (m_text.Generation() != m_nShownGeneration || strText.size() < m_nShownLength) {
        m_pText->ChangeValue(ToWx(MonitorDisplayText(strText)));
    } else if (strText.size() > m_nShownLength) {
        m_pText->AppendText(ToWx(MonitorDisplayText(strText.substr(m_nShownLength))));
    }
    m_nShownGeneration = m_text.Generation();
    m_nShownLength = strText.size();
    m_pText->ShowPosition(m_pText->GetLastPosition());
}

std::string CMonitorDlg::ShownText() const { return FromWx(m_pText->GetValue()); }

void CMonitorDlg::OnCancel() {
    if (m_onCancel) {
        m_onCancel();
    } else {
        Destroy();
    }
}
