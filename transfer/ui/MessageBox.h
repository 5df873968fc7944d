// Message boxes on the GUI thread, with the styles and answers of platform/FrontEnd.h. A box without
// a caption carries the running tool's title, as the original platform's application message box
// does.
#pragma once

#include <string>

#include "platform/FrontEnd.h"

class wxWindow;

// Shows the box modally; returns IDOK, IDCANCEL, IDYES or IDNO.
int ShowMessageBox(const MessageBoxRequest& request, wxWindow* pParent = nullptr);
int ShowMessageBox(const std::string& strText, unsigned nStyle, wxWindow* pParent = nullptr);
