#include "upgrade/gui/ImageSelectionDlg.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "transfer/ui/MessageBox.h"
#include "transfer/ui/WxText.h"
#include "upgrade/logic/UpgradeFrontEnd.h"

namespace {
constexpr int kGap = 6;
}  // namespace

CImageSelectionDlg::CImageSelectionDlg(CImageSelectionModel& model)
    : CWizardDialog(kUpgradeUserInfoCaption), m_model(model) {
    m_model.OnInitDialog();
    CreateControls();
    MoveToControls();
    CentreOnScreen();

    Bind(wxEVT_BUTTON, &CImageSelectionDlg::OnBrowse, this, IDC_IMAGE_BROWSE);
    Bind(wxEVT_BUTTON, &CImageSelectionDlg::OnNext, this, wxID_OK);
    Bind(wxEVT_BUTTON, &CImageSelectionDlg::OnCancel, this, wxID_CANCEL);
    // "S&ettings" (ISDN Settings) and "&Test Method" open nothing in this build.
}

void CImageSelectionDlg::CreateControls() {
    auto* pSystem = new wxBoxSizer(wxHORIZONTAL);
    pSystem->Add(new wxStaticText(this, wxID_ANY, kSystemLabel), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
    m_pSystemName = new wxTextCtrl(this, IDC_IMAGE_SYSTEM_NAME, "", wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    pSystem->Add(m_pSystemName, 1);

    auto* pFile = new wxStaticBoxSizer(wxHORIZONTAL, this, kFileInfoGroupLabel);
    wxWindow* pFileBox = pFile->GetStaticBox();
    pFile->Add(new wxStaticText(pFileBox, wxID_ANY, kBinaryFileLabel), 0, wxALIGN_CENTER_VERTICAL | wxALL, kGap);
    m_pFileName = new wxTextCtrl(pFileBox, IDC_IMAGE_FILE_NAME, "", wxDefaultPosition, wxSize(320, -1));
    pFile->Add(m_pFileName, 1, wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM, kGap);
    pFile->Add(new wxButton(pFileBox, IDC_IMAGE_BROWSE, kBrowseButtonLabel), 0, wxALL, kGap);

    auto* pRemote = new wxStaticBoxSizer(wxVERTICAL, this, kRemoteSiteGroupLabel);
    wxWindow* pBox = pRemote->GetStaticBox();
    auto* pRemoteForm = new wxFlexGridSizer(2, kGap, kGap);
    pRemoteForm->AddGrowableCol(1);
    m_pDestinationLabel = new wxStaticText(pBox, IDC_IMAGE_DESTINATION_LABEL, "", wxDefaultPosition,
                                           wxSize(120, -1), wxST_NO_AUTORESIZE);
    pRemoteForm->Add(m_pDestinationLabel, 0, wxALIGN_CENTER_VERTICAL);
    m_pDestination = new wxComboBox(pBox, IDC_IMAGE_DESTINATION, "", wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                    wxCB_DROPDOWN);
    pRemoteForm->Add(m_pDestination, 1, wxEXPAND);
    pRemoteForm->Add(new wxStaticText(pBox, wxID_ANY, kSerialPortLabel), 0, wxALIGN_CENTER_VERTICAL);
    m_pPort = new wxChoice(pBox, IDC_IMAGE_PORT);
    for (const char* szPort : kPortItems) {
        m_pPort->Append(szPort);
    }
    pRemoteForm->Add(m_pPort, 1, wxEXPAND);
    pRemoteForm->Add(new wxStaticText(pBox, wxID_ANY, kBaudRateLabel), 0, wxALIGN_CENTER_VERTICAL);
    m_pBaud = new wxChoice(pBox, IDC_IMAGE_BAUD);
    pRemoteForm->Add(m_pBaud, 1, wxEXPAND);
    pRemote->Add(pRemoteForm, 1, wxALL | wxEXPAND, kGap);
    pRemote->Add(new wxButton(pBox, IDC_IMAGE_SETTINGS, kSettingsButtonLabel), 0, wxALL | wxALIGN_RIGHT, kGap);

    auto* pPassword = new wxBoxSizer(wxHORIZONTAL);
    pPassword->Add(new wxStaticText(this, wxID_ANY, kAdminPasswordLabel), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
    m_pAdminPassword =
        new wxTextCtrl(this, IDC_IMAGE_ADMIN_PASSWORD, "", wxDefaultPosition, wxSize(100, -1), wxTE_PASSWORD);
    pPassword->Add(m_pAdminPassword);

    auto* pButtons = new wxBoxSizer(wxHORIZONTAL);
    auto* pNext = new wxButton(this, wxID_OK, kNextButtonLabel);
    pNext->SetDefault();
    pButtons->Add(pNext, 0, wxRIGHT, kGap);
    pButtons->Add(new wxButton(this, wxID_CANCEL, kQuitButtonLabel), 0, wxRIGHT, kGap);
    pButtons->Add(new wxButton(this, IDC_IMAGE_TEST_METHOD, kTestMethodButtonLabel));

    auto* pTop = new wxBoxSizer(wxVERTICAL);
    pTop->Add(pSystem, 0, wxALL | wxEXPAND, 10);
    pTop->Add(pFile, 0, wxLEFT | wxRIGHT | wxEXPAND, 10);
    pTop->Add(pRemote, 0, wxALL | wxEXPAND, 10);
    pTop->Add(pPassword, 0, wxLEFT | wxRIGHT, 10);
    pTop->Add(pButtons, 0, wxALL | wxALIGN_RIGHT, 10);
    SetSizerAndFit(pTop);
}

void CImageSelectionDlg::MoveToControls() {
    m_pSystemName->ChangeValue(ToWx(m_model.m_strSystemName));
    m_pFileName->ChangeValue(ToWx(m_model.m_strFileName));
    m_pDestinationLabel->SetLabelText(ToWx(m_model.m_strDestinationLabel));
    m_pAdminPassword->ChangeValue("");

    m_pDestination->Clear();
    for (const std::string& strItem : m_model.m_astrHistoryItems) {
        m_pDestination->Append(ToWx(strItem));
    }
    if (m_model.m_nHistorySelection >= 0) {
        m_pDestination->SetSelection(m_model.m_nHistorySelection);
    } else {
        m_pDestination->ChangeValue(ToWx(m_model.m_strDestination));
    }

    if (m_model.m_nPortIndex >= 0 && m_model.m_nPortIndex < static_cast<int>(m_pPort->GetCount())) {
        m_pPort->SetSelection(m_model.m_nPortIndex);
    }
    m_pBaud->Clear();
    for (const std::string& strItem : m_model.m_astrBaudItems) {
        m_pBaud->Append(ToWx(strItem));
    }
    m_pBaud->SetSelection(m_model.m_nBaudSelection);

    const UserInfoEnables& enables = m_model.m_enables;
    m_pDestination->Enable(enables.bDestination);
    m_pPort->Enable(enables.bPort);
    m_pBaud->Enable(enables.bBaud);
    FindWindow(IDC_IMAGE_SETTINGS)->Enable(enables.bSettings);
    FindWindow(IDC_IMAGE_TEST_METHOD)->Enable(enables.bTestMethod);
}

ImageSelectionEntries CImageSelectionDlg::TakeEntries() const {
    ImageSelectionEntries entries;
    entries.strFileName = FromWx(m_pFileName->GetValue());
    entries.strSystemName = FromWx(m_pSystemName->GetValue());
    entries.strAdminPassword = FromWx(m_pAdminPassword->GetValue());
    entries.strDestination = FromWx(m_pDestination->GetValue());
    entries.nPortIndex = m_pPort->GetSelection();
    entries.nBaudIndex = m_pBaud->GetSelection();
    return entries;
}

void CImageSelectionDlg::OnBrowse(wxCommandEvent&) {
    const wxString folder = wxFileName(m_pFileName->GetValue()).GetPath();
    wxFileDialog dialog(this, wxFileSelectorPromptStr, folder, wxEmptyString, kImageBrowseFilter,
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK || dialog.GetPath().empty()) {
        return;
    }
    m_pFileName->ChangeValue(dialog.GetPath());
}

void CImageSelectionDlg::OnNext(wxCommandEvent&) {
    if (const std::optional<std::string> strRefusal = m_model.OnNext(TakeEntries())) {
        ShowMessageBox(*strRefusal, MB_OK, this);
        return;
    }
    m_pAdminPassword->ChangeValue("");
    Finish(wxID_OK);
}

void CImageSelectionDlg::OnCancel(wxCommandEvent&) {
    m_model.OnCancel();
    Finish(wxID_CANCEL);
}
