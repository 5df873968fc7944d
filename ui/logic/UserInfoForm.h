// What the User Information step of both tools has in common: the labels and lists of its form, the
// label in front of the destination and the controls each link enables, and the baud list of a
// model.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "links/Model.h"

inline constexpr const char* kSystemLabel = "&System";
inline constexpr const char* kAdminPasswordLabel = "&Admin Password :";
inline constexpr const char* kSerialPortLabel = "Serial P&ort";
inline constexpr const char* kBaudRateLabel = "&Baud Rate";
inline constexpr const char* kRemoteSiteGroupLabel = "Remote Site Info";
inline constexpr const char* kBrowseButtonLabel = "Browse";
inline constexpr const char* kNextButtonLabel = "&Next";
inline constexpr const char* kQuitButtonLabel = "&Quit";
inline constexpr const char* kSettingsButtonLabel = "S&ettings";
inline constexpr const char* kTestMethodButtonLabel = "&Test Method";

inline constexpr std::array<const char*, 8> kPortItems = {"COM1", "COM2", "COM3", "COM4",
                                                           "COM5", "COM6", "COM7", "COM8"};
inline constexpr int kOpeningBaudPosition = 4;  // "19200"

struct UserInfoEnables {
    bool bDestination = true;
    bool bPort = true;
    bool bBaud = true;
    bool bSettings = true;
    bool bTestMethod = false;  // no code enables it
    bool bResetCheck = true;
};

struct UserInfoLinkForm {
    const char* szDestinationLabel;
    UserInfoEnables enables;
};

// None for a value outside 0 to 4 (the form keeps what it had).
std::optional<UserInfoLinkForm> UserInfoLinkFormOf(int nConnectionType);

// "1200" to "19200", and "38400" for TKX-900 and TKX-900 Exp; a list position is an index into
// g_anBaudRate.
std::vector<std::string> BaudItemsOf(std::optional<Model> model);
