#include "upgrade/gui/ImageSelectionDlg.h"

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "isdn/ui/IsdnSettingsDlg.h"
#include "transfer/ui/MessageBox.h"
#include "transfer/ui/WxText.h"
#include "ui/gui/UserInfoRows.h"
#include "upgrade/logic/UpgradeFrontEnd.h"
#include "upgrade/session/IsdnUpgradeReplies.h"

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
    Bind(wxEVT_BUTTON, &CImageSelectionDlg::OnSettings, this, IDC_IMAGE_SETTINGS);
    // "&Test Method" opens nothing in this build.
}

void CImageSelectionDlg::OnSettings(wxCommandEvent&) {
    // The dialog edits the upgrade tool's settings table, which the next ISDN session keeps.
    SelectUpgradeIsdn();
    CIsdnSettingsDlg(this).ShowModal();
}

void CImageSelectionDlg::CreateControls() {
    auto* pSystem = new wxBoxSizer(wxHORIZONTAL);
    pSystem->Add(new wxStaticText(this, wxID_ANY, kSystemLabel), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
    m_pSystemName = new wxTextCtrl(this, IDC_IMAGE_SYSTEM_NAME, "", wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    pSystem->Add(m_pSystemName, 1);

    auto* pFile = new wxStaticBoxSizer(wxHORIZONTAL, this, kFileInfoGroupLabel);
    wxWindow* pFileBox = pFile->GetStaticBox();
    m_fileRow.Create(pFileBox, {wxID_ANY, IDC_IMAGE_FILE_NAME, IDC_IMAGE_BROWSE}, kBinaryFileLabel);
    pFile->Add(m_fileRow.Label(), 0, wxALIGN_CENTER_VERTICAL | wxALL, kGap);
    pFile->Add(m_fileRow.Field(), 1, wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM, kGap);
    pFile->Add(m_fileRow.BrowseButton(), 0, wxALL, kGap);

    wxSizer* pRemote = m_remoteSite.Create(this, {IDC_IMAGE_DESTINATION_LABEL, IDC_IMAGE_DESTINATION, IDC_IMAGE_PORT,
                                                  IDC_IMAGE_BAUD, IDC_IMAGE_SETTINGS});

    wxSizer* pPassword = CreateAdminPasswordRow(this, IDC_IMAGE_ADMIN_PASSWORD, &m_pAdminPassword);
    wxSizer* pButtons = CreateNextQuitButtons(this, IDC_IMAGE_TEST_METHOD);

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
    m_fileRow.SetFileName(m_model.m_strFileName);
    m_pAdminPassword->ChangeValue("");
    m_remoteSite.Show(m_model);
    FindWindow(IDC_IMAGE_TEST_METHOD)->Enable(m_model.m_enables.bTestMethod);
}

ImageSelectionEntries CImageSelectionDlg::TakeEntries() const {
    ImageSelectionEntries entries;
    entries.strFileName = m_fileRow.FileName();
    entries.strSystemName = FromWx(m_pSystemName->GetValue());
    entries.strAdminPassword = FromWx(m_pAdminPassword->GetValue());
    m_remoteSite.TakeEntries(entries);
    return entries;
}

void CImageSelectionDlg::OnBrowse(wxCommandEvent&) {
    const long nStyle = wxFD_OPEN | wxFD_FILE_MUST_EXIST;
    if (const std::optional<std::string> strPath = m_fileRow.AskForFile(kImageBrowseFilter, nStyle)) {
        m_fileRow.SetFileName(*strPath);
    }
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
