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
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        OnBoardWarningCancel();
        Finish(wxID_CANCEL);
    }, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        OnBoardWarningCancel();
        Finish(wxID_CANCEL);
    });
}
