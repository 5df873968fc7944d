#include "links/DialNumber.h"

#include <algorithm>
#include <cstring>

bool IsValidDialNumber(const std::string& strNumber) {
    static constexpr char kDialCharacters[] = "0123456789*#,+ABCDPTW!@ ";
    if (strNumber.empty() || strNumber.size() > kMaxDialNumberLength) {
        return false;
    }
    return std::all_of(strNumber.begin(), strNumber.end(),
                       [](char c) { return c != '\0' && std::strchr(kDialCharacters, c) != nullptr; });
}
