// The file row of the User Information step of both tools: a label, the file name field and
// "Browse", which asks for a file in the folder of the one named. Each dialog places the three
// controls in its own sizer.
#pragma once

#include <optional>
#include <string>

class wxButton;
class wxStaticText;
class wxTextCtrl;
class wxWindow;

struct FileRowIds {
    int nLabel;
    int nFileName;
    int nBrowse;
};

class CFileRow {
public:
    // Makes the label, the field and the button in pParent, in this (tab) order.
    void Create(wxWindow* pParent, const FileRowIds& ids, const char* szLabel);

    wxStaticText* Label() const { return m_pLabel; }
    wxTextCtrl* Field() const { return m_pFileName; }
    wxButton* BrowseButton() const { return m_pBrowse; }

    void SetLabel(const std::string& strLabel);
    std::string FileName() const;
    void SetFileName(const std::string& strFileName);

    // Runs the file dialog with this filter and style (wxFD_OPEN, wxFD_SAVE, ...) in the folder of
    // the file named now: the chosen path, or none when the user chooses none.
    std::optional<std::string> AskForFile(const char* szFilter, long nStyle) const;

private:
    wxStaticText* m_pLabel = nullptr;
    wxTextCtrl* m_pFileName = nullptr;
    wxButton* m_pBrowse = nullptr;
};
