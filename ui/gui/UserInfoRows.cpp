#include "ui/gui/UserInfoRows.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "ui/logic/UserInfoForm.h"

namespace {
constexpr int kGap = 6;
constexpr int kPasswordWidth = 100;
}  // namespace

wxSizer* CreateAdminPasswordRow(wxWindow* pParent, int nFieldId, wxTextCtrl** ppField) {
    auto* pRow = new wxBoxSizer(wxHORIZONTAL);
    pRow->Add(new wxStaticText(pParent, wxID_ANY, kAdminPasswordLabel), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
    *ppField = new wxTextCtrl(pParent, nFieldId, "", wxDefaultPosition, wxSize(kPasswordWidth, -1), wxTE_PASSWORD);
    pRow->Add(*ppField);
    return pRow;
}

wxSizer* CreateNextQuitButtons(wxWindow* pParent, int nTestMethodId) {
    auto* pRow = new wxBoxSizer(wxHORIZONTAL);
    auto* pNext = new wxButton(pParent, wxID_OK, kNextButtonLabel);
    pNext->SetDefault();
    pRow->Add(pNext, 0, wxRIGHT, kGap);
    pRow->Add(new wxButton(pParent, wxID_CANCEL, kQuitButtonLabel), 0, wxRIGHT, kGap);
    pRow->Add(new wxButton(pParent, nTestMethodId, kTestMethodButtonLabel));
    return pRow;
}
