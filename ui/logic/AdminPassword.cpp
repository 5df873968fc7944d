#include "ui/logic/AdminPassword.h"

#include <algorithm>

namespace {
inline constexpr size_t kAdminPasswordLength = 4;
}  // namespace

bool IsValidAdminPassword(const std::string& strPassword) {
    if (strPassword.empty()) {
        return true;
    }
    return strPassword.size() == kAdminPasswordLength &&
           std::all_of(strPassword.begin(), strPassword.end(), [](char c) {
               const auto byte = static_cast<unsigned char>(c);
               return byte > 0 && byte < 0x80;
           });
}

AdminPassword AdminPasswordBytes(const std::string& strPassword) {
    AdminPassword abPassword{};
    if (strPassword.size() == kAdminPasswordLength) {
        std::copy(strPassword.begin(), strPassword.end(), abPassword.begin());
    }
    return abPassword;
}

void WipeText(std::string& strText) {
    std::fill(strText.begin(), strText.end(), '\0');
    strText.clear();
}
