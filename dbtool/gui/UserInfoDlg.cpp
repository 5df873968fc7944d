#include "dbtool/gui/UserInfoDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "dbtool/logic/DialogCaptions.h"
#include "isdn/ui/IsdnSettingsDlg.h"
#include "transfer/ui/MessageBox.h"
#include "transfer/ui/WxText.h"

namespace {
constexpr int kGap = 6;
}  // namespace

CUserInfoDlg::CUserInfoDlg(CUserInfoModel& model) : CWizardDialog(kUserInfoCaption), m_model(model) {
    m_model.OnInitDialog();
    CreateControls();
    MoveToControls();
    CentreOnScreen();
    // The read-only System field would take the first focus: it goes to the first entry instead.
    m_pFileName->SetFocus();

    Bind(wxEVT_BUTTON, &CUserInfoDlg::OnBrowse, this, IDC_USERINFO_BROWSE);
    Bind(wxEVT_BUTTON, &CUserInfoDlg::OnNext, this, wxID_OK);
    Bind(wxEVT_BUTTON, &CUserInfoDlg::OnCancel, this, wxID_CANCEL);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CIsdnSettingsDlg(this).ShowModal(); }, IDC_USERINFO_SETTINGS);
    // "&Test Method" opens nothing in this build.
}

void CUserInfoDlg::CreateControls() {
    auto* pForm = new wxFlexGridSizer(3, kGap, kGap);
    pForm->AddGrowableCol(1);

    pForm->Add(new wxStaticText(this, wxID_ANY, kSystemLabel), 0, wxALIGN_CENTER_VERTICAL);
    m_pSystemName = new wxTextCtrl(this, IDC_USERINFO_SYSTEM_NAME, "", wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    pForm->Add(m_pSystemName, 1, wxEXPAND);
    pForm->AddSpacer(0);

    m_pFileLabel = new wxStaticText(this, IDC_USERINFO_FILE_LABEL, "");
    pForm->Add(m_pFileLabel, 0, wxALIGN_CENTER_VERTICAL);
    m_pFileName = new wxTextCtrl(this, IDC_USERINFO_FILE_NAME, "", wxDefaultPosition, wxSize(320, -1));
    pForm->Add(m_pFileName, 1, wxEXPAND);
    pForm->Add(new wxButton(this, IDC_USERINFO_BROWSE, kBrowseButtonLabel));

    auto* pRemote = new wxStaticBoxSizer(wxVERTICAL, this, kRemoteSiteGroupLabel);
    wxWindow* pBox = pRemote->GetStaticBox();
    auto* pRemoteForm = new wxFlexGridSizer(2, kGap, kGap);
    pRemoteForm->AddGrowableCol(1);
    m_pDestinationLabel = new wxStaticText(pBox, IDC_USERINFO_DESTINATION_LABEL, "", wxDefaultPosition,
                                           wxSize(120, -1), wxST_NO_AUTORESIZE);
    pRemoteForm->Add(m_pDestinationLabel, 0, wxALIGN_CENTER_VERTICAL);
    m_pDestination = new wxComboBox(pBox, IDC_USERINFO_DESTINATION, "", wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                    wxCB_DROPDOWN);
    pRemoteForm->Add(m_pDestination, 1, wxEXPAND);
    pRemoteForm->Add(new wxStaticText(pBox, wxID_ANY, kSerialPortLabel), 0, wxALIGN_CENTER_VERTICAL);
    m_pPort = new wxChoice(pBox, IDC_USERINFO_PORT);
    for (const char* szPort : kPortItems) {
        m_pPort->Append(szPort);
    }
    pRemoteForm->Add(m_pPort, 1, wxEXPAND);
    pRemoteForm->Add(new wxStaticText(pBox, wxID_ANY, kBaudRateLabel), 0, wxALIGN_CENTER_VERTICAL);
    m_pBaud = new wxChoice(pBox, IDC_USERINFO_BAUD);
    pRemoteForm->Add(m_pBaud, 1, wxEXPAND);
    pRemote->Add(pRemoteForm, 1, wxALL | wxEXPAND, kGap);
    pRemote->Add(new wxButton(pBox, IDC_USERINFO_SETTINGS, kSettingsButtonLabel), 0, wxALL | wxALIGN_RIGHT, kGap);

    auto* pPassword = new wxBoxSizer(wxHORIZONTAL);
    pPassword->Add(new wxStaticText(this, wxID_ANY, kAdminPasswordLabel), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
    m_pAdminPassword = new wxTextCtrl(this, IDC_USERINFO_ADMIN_PASSWORD, "", wxDefaultPosition, wxSize(100, -1),
                                      wxTE_PASSWORD);
    pPassword->Add(m_pAdminPassword);

    m_pResetCheck = new wxCheckBox(this, IDC_USERINFO_RESET_CHECK, kResetCheckLabel);

    auto* pButtons = new wxBoxSizer(wxHORIZONTAL);
    auto* pNext = new wxButton(this, wxID_OK, kNextButtonLabel);
    pNext->SetDefault();
    pButtons->Add(pNext, 0, wxRIGHT, kGap);
    pButtons->Add(new wxButton(this, wxID_CANCEL, kQuitButtonLabel), 0, wxRIGHT, kGap);
    pButtons->Add(new wxButton(this, IDC_USERINFO_TEST_METHOD, kTestMethodButtonLabel));

    auto* pTop = new wxBoxSizer(wxVERTICAL);
    pTop->Add(pForm, 0, wxALL | wxEXPAND, 10);
    pTop->Add(pRemote, 0, wxLEFT | wxRIGHT | wxEXPAND, 10);
    pTop->Add(pPassword, 0, wxALL, 10);
    pTop->Add(m_pResetCheck, 0, wxLEFT | wxRIGHT, 10);
    pTop->Add(pButtons, 0, wxALL | wxALIGN_RIGHT, 10);
    SetSizerAndFit(pTop);
}

void CUserInfoDlg::MoveToControls() {
    m_pSystemName->ChangeValue(ToWx(m_model.m_strSystemName));
    m_pFileLabel->SetLabelText(ToWx(m_model.m_strFileLabel));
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
    m_pResetCheck->SetValue(m_model.m_bResetChecked);

    const UserInfoEnables& enables = m_model.m_enables;
    m_pDestination->Enable(enables.bDestination);
    m_pPort->Enable(enables.bPort);
    m_pBaud->Enable(enables.bBaud);
    FindWindow(IDC_USERINFO_SETTINGS)->Enable(enables.bSettings);
    FindWindow(IDC_USERINFO_TEST_METHOD)->Enable(enables.bTestMethod);
    m_pResetCheck->Enable(enables.bResetCheck);
}

UserInfoEntries CUserInfoDlg::TakeEntries() const {
    UserInfoEntries entries;
    entries.strFileName = FromWx(m_pFileName->GetValue());
    entries.strSystemName = FromWx(m_pSystemName->GetValue());
    entries.strAdminPassword = FromWx(m_pAdminPassword->GetValue());
    entries.strDestination = FromWx(m_pDestination->GetValue());
    entries.nPortIndex = m_pPort->GetSelection();
    entries.nBaudIndex = m_pBaud->GetSelection();
    entries.bResetChecked = m_pResetCheck->GetValue();
    return entries;
}

void CUserInfoDlg::OnBrowse(wxCommandEvent&) {
    const wxString current = m_pFileName->GetValue();
    const wxString folder = wxFileName(current).GetPath();
    // A download names the file it is going to make, so it may name a new one.
    const bool bDownload = m_model.m_strFileLabel == kDownloadFileLabel;
    wxFileDialog dialog(this, wxFileSelectorPromptStr, folder, wxEmptyString, kBrowseFilter,
                        bDownload ? wxFD_SAVE : wxFD_OPEN);
    if (dialog.ShowModal() != wxID_OK || dialog.GetPath().empty()) {
        return;
    }
    m_pFileName->ChangeValue(ToWx(WithDefaultExtension(FromWx(dialog.GetPath()))));
}

void CUserInfoDlg::OnNext(wxCommandEvent&) {
    UserInfoEntries entries = TakeEntries();
    if (const std::optional<std::string> strRefusal = m_model.OnNext(std::move(entries))) {
        ShowMessageBox(*strRefusal, MB_OK, this);
        return;
    }
    m_pAdminPassword->ChangeValue("");
    Finish(wxID_OK);
}

void CUserInfoDlg::OnCancel(wxCommandEvent&) {
    m_model.OnCancel();
    Finish(wxID_CANCEL);
}
