// Window captions of the database tool's dialogs.
#pragma once

inline constexpr const char* kSystemSelectionCaption = "System Selection - DataPorter TKX Series System";
inline constexpr const char* kConnectionTypeCaption = " Connection Type -  DataPorter TKX Series System";
inline constexpr const char* kUserInfoCaption = " User Information - DataPorter TKX Series System";
inline constexpr const char* kProgressInfoCaption = " Progress & Information - DataPorter TKX Series System";
inline constexpr const char* kAgainCaption = "Again - DataPorter TKX Series System";
inline constexpr const char* kQuitConfirmCaption = " Warning ! - DataPorter TKX Series System";
inline constexpr const char* kAccessWordCaption = " Access Word - DataPorter TKX Series System";
inline constexpr const char* kMonitorCaption =
    "Monitor Trace - DataPorter TKX Series System (TKX-900, TKX-900E, TKX-500, TKX-70, TKX-80, OPAL KORU, "
    "OPAL KORU IP) Ver 1.0";
inline constexpr const char* kModemConfigCaption = " Modem Configuration - DataPorter TKX Series System";
inline constexpr const char* kModemPropertiesCaption = " Modem Properties - DataPorter TKX Series System";
