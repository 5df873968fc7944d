// The first checks of "&Next" in the User Information step of both tools: a model is named, and the
// file field names a file rather than holding the profile's placeholder (".USR", ".BIN").
#pragma once

#include <string>

inline constexpr const char* kNoSystemNameText = "System Name is not specified !";
inline constexpr const char* kNoFileNameText = "First binary file name is not specified !";

// Empty, or the placeholder in any case.
bool IsUnnamedFile(const std::string& strFileName, const std::string& strPlaceholder);
