#include "ui/gui/FileRow.h"

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "transfer/ui/WxText.h"
#include "ui/logic/UserInfoForm.h"

namespace {
constexpr int kFileNameWidth = 320;
}  // namespace

void CFileRow::Create(wxWindow* pParent, const FileRowIds& ids, const char* szLabel) {
    m_pLabel = new wxStaticText(pParent, ids.nLabel, szLabel);
    m_pFileName = new wxTextCtrl(pParent, ids.nFileName, "", wxDefaultPosition, wxSize(kFileNameWidth, -1));
    m_pBrowse = new wxButton(pParent, ids.nBrowse, kBrowseButtonLabel);
}

void CFileRow::SetLabel(const std::string& strLabel) { m_pLabel->SetLabelText(ToWx(strLabel)); }

std::string CFileRow::FileName() const { return FromWx(m_pFileName->GetValue()); }

void CFileRow::SetFileName(const std::string& strFileName) { m_pFileName->ChangeValue(ToWx(strFileName)); }

std::optional<std::string> CFileRow::AskForFile(const char* szFilter, long nStyle) const {
    const wxString folder = wxFileName(m_pFileName->GetValue()).GetPath();
    wxFileDialog dialog(wxGetTopLevelParent(m_pFileName), wxFileSelectorPromptStr, folder, wxEmptyString, szFilter,
                        nStyle);
    if (dialog.ShowModal() != wxID_OK || dialog.GetPath().empty()) {
        return std::nullopt;
    }
    return FromWx(dialog.GetPath());
}
