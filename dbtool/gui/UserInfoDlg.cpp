#include "dbtool/gui/UserInfoDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "dbtool/logic/DialogCaptions.h"
#include "isdn/ui/IsdnSettingsDlg.h"
#include "transfer/ui/MessageBox.h"
#include "transfer/ui/WxText.h"
#include "ui/gui/UserInfoRows.h"

namespace {
constexpr int kGap = 6;
}  // namespace

CUserInfoDlg::CUserInfoDlg(CUserInfoModel& model) : CWizardDialog(kUserInfoCaption), m_model(model) {
    m_model.OnInitDialog();
    CreateControls();
    MoveToControls();
    CentreOnScreen();
    // The read-only System field would take the first focus: it goes to the first entry instead.
    m_fileRow.Field()->SetFocus();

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

    m_fileRow.Create(this, {IDC_USERINFO_FILE_LABEL, IDC_USERINFO_FILE_NAME, IDC_USERINFO_BROWSE}, "");
    pForm->Add(m_fileRow.Label(), 0, wxALIGN_CENTER_VERTICAL);
    pForm->Add(m_fileRow.Field(), 1, wxEXPAND);
    pForm->Add(m_fileRow.BrowseButton());

    wxSizer* pRemote = m_remoteSite.Create(this, {IDC_USERINFO_DESTINATION_LABEL, IDC_USERINFO_DESTINATION,
                                                  IDC_USERINFO_PORT, IDC_USERINFO_BAUD, IDC_USERINFO_SETTINGS});

    wxSizer* pPassword = CreateAdminPasswordRow(this, IDC_USERINFO_ADMIN_PASSWORD, &m_pAdminPassword);
    m_pResetCheck = new wxCheckBox(this, IDC_USERINFO_RESET_CHECK, kResetCheckLabel);
    wxSizer* pButtons = CreateNextQuitButtons(this, IDC_USERINFO_TEST_METHOD);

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
    m_fileRow.SetLabel(m_model.m_strFileLabel);
    m_fileRow.SetFileName(m_model.m_strFileName);
    m_pAdminPassword->ChangeValue("");
    m_remoteSite.Show(m_model);
    m_pResetCheck->SetValue(m_model.m_bResetChecked);
    FindWindow(IDC_USERINFO_TEST_METHOD)->Enable(m_model.m_enables.bTestMethod);
    m_pResetCheck->Enable(m_model.m_enables.bResetCheck);
}

UserInfoEntries CUserInfoDlg::TakeEntries() const {
    UserInfoEntries entries;
    entries.strFileName = m_fileRow.FileName();
    entries.strSystemName = FromWx(m_pSystemName->GetValue());
    entries.strAdminPassword = FromWx(m_pAdminPassword->GetValue());
    m_remoteSite.TakeEntries(entries);
    entries.bResetChecked = m_pResetCheck->GetValue();
    return entries;
}

void CUserInfoDlg::OnBrowse(wxCommandEvent&) {
    // A download names the file it is going to make, so it may name a new one.
    const bool bDownload = m_model.m_strFileLabel == kDownloadFileLabel;
    const long nStyle = bDownload ? wxFD_SAVE : wxFD_OPEN;
    if (const std::optional<std::string> strPath = m_fileRow.AskForFile(kBrowseFilter, nStyle)) {
        m_fileRow.SetFileName(WithDefaultExtension(*strPath));
    }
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
