// Wizard step 2: the User Information dialog, bound to CUserInfoModel.
#pragma once

#include "dbtool/logic/UserInfo.h"
#include "ui/gui/FileRow.h"
#include "ui/gui/RemoteSiteBox.h"
#include "ui/gui/WizardDialog.h"

class wxCheckBox;
class wxTextCtrl;

// Control ids.
enum : int {
    IDC_USERINFO_SYSTEM_NAME = 1000,
    IDC_USERINFO_FILE_NAME = 1002,
    IDC_USERINFO_ADMIN_PASSWORD = 1003,
    IDC_USERINFO_BROWSE = 1004,
    IDC_USERINFO_DESTINATION_LABEL = 1055,
    IDC_USERINFO_BAUD = 1061,
    IDC_USERINFO_PORT = 1062,
    IDC_USERINFO_RESET_CHECK = 1069,
    IDC_USERINFO_DESTINATION = 1073,
    IDC_USERINFO_FILE_LABEL = 1075,
    IDC_USERINFO_TEST_METHOD = 3,
    IDC_USERINFO_SETTINGS = 4,
};

class CUserInfoDlg final : public CWizardDialog {
public:
    explicit CUserInfoDlg(CUserInfoModel& model);

private:
    void CreateControls();
    void MoveToControls();
    UserInfoEntries TakeEntries() const;
    void OnBrowse(wxCommandEvent& event);
    void OnNext(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);

    CUserInfoModel& m_model;
    wxTextCtrl* m_pSystemName = nullptr;
    CFileRow m_fileRow;
    CRemoteSiteBox m_remoteSite;
    wxTextCtrl* m_pAdminPassword = nullptr;
    wxCheckBox* m_pResetCheck = nullptr;
};
