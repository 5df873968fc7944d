#include "ui/gui/AccessWordDlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "links/AccessWord.h"
#include "transfer/ui/MessageBox.h"
#include "transfer/ui/WxText.h"

CAccessWordDlg::CAccessWordDlg(wxWindow* pParent, const char* szCaption) : CWizardDialog(szCaption, pParent) {
    m_pWord = new wxTextCtrl(this, IDC_ACCESS_WORD, "", wxDefaultPosition, wxSize(120, -1), wxTE_PASSWORD);

    auto* pButtons = new wxBoxSizer(wxHORIZONTAL);
    auto* pOk = new wxButton(this, wxID_OK, "OK");
    pOk->SetDefault();
    pButtons->Add(pOk, 0, wxRIGHT, 6);
    pButtons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));

    auto* pTop = new wxBoxSizer(wxVERTICAL);
    pTop->Add(new wxStaticText(this, wxID_ANY, kAccessWordPromptText), 0, wxALL, 10);
    pTop->Add(m_pWord, 0, wxLEFT | wxRIGHT, 10);
    pTop->Add(pButtons, 0, wxALL | wxALIGN_RIGHT, 10);
    SetSizerAndFit(pTop);
    CentreOnParent();
    m_pWord->SetFocus();

    Bind(wxEVT_BUTTON, &CAccessWordDlg::OnOK, this, wxID_OK);
}

std::string CAccessWordDlg::TakeWord() {
    std::string strWord = FromWx(m_pWord->GetValue());
    m_pWord->ChangeValue("");
    return strWord;
}

void CAccessWordDlg::OnOK(wxCommandEvent&) {
    if (!IsValidAccessWord(FromWx(m_pWord->GetValue()))) {
        ShowMessageBox(kAccessWordInvalidText, MB_OK, this);
        return;
    }
    Finish(wxID_OK);
}
