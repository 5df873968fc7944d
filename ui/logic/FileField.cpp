#include "ui/logic/FileField.h"

#include <algorithm>
#include <cctype>

bool IsUnnamedFile(const std::string& strFileName, const std::string& strPlaceholder) {
    const auto equalIgnoringCase = [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    };
    return strFileName.empty() ||
           (strFileName.size() == strPlaceholder.size() &&
            std::equal(strFileName.begin(), strFileName.end(), strPlaceholder.begin(), equalIgnoringCase));
}
