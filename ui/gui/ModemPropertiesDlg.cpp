#include "ui/gui/ModemPropertiesDlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "transfer/ui/WxText.h"
#include "ui/logic/ModemConfig.h"
#include "ui/logic/SharedCaptions.h"

CModemPropertiesDlg::CModemPropertiesDlg(wxWindow* pParent, const std::string& strModemName,
                                         const std::string& strPath)
    : wxDialog(pParent, wxID_ANY, kModemPropertiesCaption) {
    auto* pTop = new wxBoxSizer(wxVERTICAL);
    pTop->Add(new wxStaticText(this, wxID_ANY, ToWx(strModemName)), 0, wxALL, 10);
    auto* pRow = new wxBoxSizer(wxHORIZONTAL);
    pRow->Add(new wxStaticText(this, wxID_ANY, kModemDevicePathLabel), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    m_pPath = new wxTextCtrl(this, IDC_MODEM_DEVICE_PATH, ToWx(strPath), wxDefaultPosition, wxSize(260, -1));
    pRow->Add(m_pPath, 1, wxEXPAND);
    pTop->Add(pRow, 0, wxLEFT | wxRIGHT | wxEXPAND, 10);
    pTop->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 10);
    SetSizerAndFit(pTop);
    CentreOnParent();
}

std::string CModemPropertiesDlg::Path() const { return FromWx(m_pPath->GetValue()); }
