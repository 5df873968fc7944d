// Wizard step 2 of the upgrade tool: the User Information dialog with the software image, bound to
// CImageSelectionModel.
#pragma once

#include "ui/gui/FileRow.h"
#include "ui/gui/RemoteSiteBox.h"
#include "ui/gui/WizardDialog.h"
#include "upgrade/logic/ImageSelection.h"

class wxTextCtrl;

// Control ids.
enum : int {
    IDC_IMAGE_SYSTEM_NAME = 1000,
    IDC_IMAGE_FILE_NAME = 1002,
    IDC_IMAGE_ADMIN_PASSWORD = 1003,
    IDC_IMAGE_BROWSE = 1004,
    IDC_IMAGE_DESTINATION_LABEL = 1055,
    IDC_IMAGE_BAUD = 1061,
    IDC_IMAGE_PORT = 1062,
    IDC_IMAGE_DESTINATION = 1274,
    IDC_IMAGE_TEST_METHOD = 3,
    IDC_IMAGE_SETTINGS = 4,
};

class CImageSelectionDlg final : public CWizardDialog {
public:
    explicit CImageSelectionDlg(CImageSelectionModel& model);

private:
    void CreateControls();
    void MoveToControls();
    ImageSelectionEntries TakeEntries() const;
    void OnBrowse(wxCommandEvent& event);
    void OnSettings(wxCommandEvent& event);
    void OnNext(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);

    CImageSelectionModel& m_model;
    wxTextCtrl* m_pSystemName = nullptr;
    CFileRow m_fileRow;
    CRemoteSiteBox m_remoteSite;
    wxTextCtrl* m_pAdminPassword = nullptr;
};
