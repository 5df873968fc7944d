#include "ui/gui/QuitConfirmDlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "ui/logic/SessionResult.h"

CQuitConfirmDlg::CQuitConfirmDlg(wxWindow* pOwner, const char* szCaption)
    : wxDialog(pOwner, wxID_ANY, wxString::FromUTF8(szCaption)), m_pOwner(pOwner) {
    auto* pTop = new wxBoxSizer(wxVERTICAL);
    for (const char* szLine : {kQuitConfirmLine1, kQuitConfirmLine2, kQuitConfirmLine3}) {
        pTop->Add(new wxStaticText(this, wxID_ANY, szLine), 0, wxLEFT | wxRIGHT | wxTOP, 10);
    }
    auto* pButtons = new wxBoxSizer(wxHORIZONTAL);
    auto* pYes = new wxButton(this, wxID_OK, kYesButtonLabel);
    pYes->SetDefault();
    pButtons->Add(pYes, 0, wxRIGHT, 6);
    pButtons->Add(new wxButton(this, wxID_CANCEL, kNoButtonLabel));
    pTop->Add(pButtons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 10);
    SetSizerAndFit(pTop);
    CentreOnParent();

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_loop.End(wxID_OK); }, wxID_OK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_loop.End(wxID_CANCEL); }, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { m_loop.End(wxID_CANCEL); });
}

int CQuitConfirmDlg::RunModeless() { return m_loop.Run(*this, m_pOwner); }
