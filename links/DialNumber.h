// The number a modem job dials: at most 83 dial characters (digits, "*#,+", "ABCD", the dial
// modifiers "PTW!@" and spaces). Anything else is refused, so no text typed as a number can add
// a command of its own to the modem's dial command.
#pragma once

#include <string>

inline constexpr size_t kMaxDialNumberLength = 83;
inline constexpr const char* kDialNumberRefusedText =
    "The phone number may hold only up to 83 digits, spaces and the characters *#,+ABCDPTW!@";

bool IsValidDialNumber(const std::string& strNumber);
