// Text between the engine (UTF-8 std::string) and the widgets (wxString).
#pragma once

#include <wx/string.h>

#include <string>

inline wxString ToWx(const std::string& strText) { return wxString::FromUTF8(strText); }
inline std::string FromWx(const wxString& text) { return text.utf8_string(); }
