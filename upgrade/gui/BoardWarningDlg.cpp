#include "upgrade/gui/BoardWarningDlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "transfer/ui/WxText.h"
#include "upgrade/logic/UpgradeSystemSelection.h"

CBoardWarningDlg::CBoardWarningDlg(wxWindow* pParent, const BoardWarningTexts& texts)
    : CWizardDialog(texts.strCaption.c_str(), pParent) {
    auto* pTitle = new wxStaticText(this, IDC_BOARD_WARNING_TITLE, ToWx(texts.strTitle));
    pTitle->SetFont(pTitle->GetFont().Bold());
    auto* pText = new wxStaticText(this, IDC_BOARD_WARNING_TEXT, ToWx(texts.strText));
    pText->Wrap(360);
    auto* pOk = new wxButton(this, wxID_OK, "OK");
    pOk->SetDefault();

    auto* pTop = new wxBoxSizer(wxVERTICAL);
    pTop->Add(pTitle, 0, wxALL, 10);
    pTop->Add(pText, 0, wxLEFT | wxRIGHT, 10);
    pTop->Add(pOk, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 10);
    SetSizerAndFit(pTop);
    CentreOnParent();

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(wxID_OK); }, wxID_OK);
    // With no Cancel button a dialog would take Escape as a click on "OK": here Escape cancels,
    // as the close box does.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE && event.GetModifiers() == wxMOD_NONE) {
            Cancel();
        } else {
            event.Skip();
        }
    });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Cancel(); });
}

void CBoardWarningDlg::Cancel() {
    OnBoardWarningCancel();
    Finish(wxID_CANCEL);
}
