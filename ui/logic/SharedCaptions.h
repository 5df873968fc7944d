// Captions and labels that both tools show alike: the monitor, the quit confirmation, the modem
// configuration, the model group of the System Selection step.
#pragma once

inline constexpr const char* kSelectSystemGroupLabel = "Select the System";
inline constexpr const char* kQuitConfirmCaption = " Warning ! - DataPorter TKX Series System";
inline constexpr const char* kMonitorCaption =
    "Monitor Trace - DataPorter TKX Series System (TKX-900, TKX-900E, TKX-500, TKX-70, TKX-80, OPAL KORU, "
    "OPAL KORU IP) Ver 1.0";
// The modem configuration dialog is one dialog in both tools.
inline constexpr const char* kModemConfigCaption = " Modem Configuration - DataPorter TKX Series System";
inline constexpr const char* kModemPropertiesCaption = " Modem Properties - DataPorter TKX Series System";
