// Window captions of the database tool's dialogs.
#pragma once

#include "ui/logic/SharedCaptions.h"

inline constexpr const char* kSystemSelectionCaption = "System Selection - DataPorter TKX Series System";
inline constexpr const char* kConnectionTypeCaption = " Connection Type -  DataPorter TKX Series System";
inline constexpr const char* kUserInfoCaption = " User Information - DataPorter TKX Series System";
inline constexpr const char* kProgressInfoCaption = " Progress & Information - DataPorter TKX Series System";
inline constexpr const char* kAgainCaption = "Again - DataPorter TKX Series System";
inline constexpr const char* kAccessWordCaption = " Access Word - DataPorter TKX Series System";
