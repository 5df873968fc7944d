#include "upgrade/gui/WaitDlg.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "transfer/ui/WxText.h"
#include "upgrade/logic/UpgradeFrontEnd.h"

CWaitDlg::CWaitDlg(wxWindow* pParent, const std::string& strMessage) : CWizardDialog(kWaitCaption, pParent) {
    auto* pMessage = new wxStaticText(this, IDC_WAIT_MESSAGE, ToWx(strMessage));
    pMessage->Wrap(320);
    auto* pRow = new wxBoxSizer(wxHORIZONTAL);
    pRow->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_MESSAGE_BOX)), 0,
              wxRIGHT, 12);
    pRow->Add(pMessage, 1);

    auto* pOk = new wxButton(this, wxID_OK, "OK");
    pOk->SetDefault();
    auto* pTop = new wxBoxSizer(wxVERTICAL);
    pTop->Add(pRow, 0, wxALL, 12);
    pTop->Add(pOk, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 10);
    SetSizerAndFit(pTop);
    CentreOnParent();
}
