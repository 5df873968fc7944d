#include "upgrade/logic/ImageChecks.h"

#include <array>
#include <fstream>
#include <limits>

std::string ImageBaseName(const std::string& strPath) {
    const size_t nSeparator = strPath.find_last_of("/\\:");
    return nSeparator == std::string::npos ? strPath : strPath.substr(nSeparator + 1);
}

bool ImageNameFitsModel(const std::string& strBaseName, Model model) {
    const auto at = [&strBaseName](size_t n) { return n < strBaseName.size() ? strBaseName[n] : '\0'; };
    const auto pair = [&at](size_t n, const char* szTwo) { return at(n) == szTwo[0] && at(n + 1) == szTwo[1]; };
    switch (model) {
        case Model::TKX900:
            return pair(0, "30") || pair(0, "80");
        case Model::TKX500:
            return at(0) == '9' && (at(1) == '0' || at(1) == '2');
        case Model::TKX900Exp:
            return at(0) == '6' && (at(1) == '0' || at(1) == '2');
        case Model::TKX70:
            return at(2) == '6' && (at(3) == '6' || at(3) == '7');
        case Model::OpalKoru:
            return pair(2, "84");
        case Model::TKX80:
            return pair(2, "88");
        case Model::OpalKoruIp:
            return pair(2, "68");
    }
    return false;
}

std::string WrongModelImageText(Model model) {
    switch (model) {
        case Model::TKX900:
            return "This isn't TKX-900 System Binary File.";
        case Model::TKX500:
            return "This isn't TKX-500 System Binary File.";
        case Model::TKX900Exp:
            return "This isn't TKX-900 Exp System Binary File.";
        case Model::TKX70:
            return "This isn't TKX-70 System Binary File.";
        case Model::OpalKoru:
            return "This isn't OPAL KORU System Binary File.";
        case Model::TKX80:
            return "This isn't TKX-80 System Binary File.";
        case Model::OpalKoruIp:
            return "This isn't OPAL KORU IP System Binary File.";
    }
    return "";
}

bool HasImageTag(const uint8_t* pBytes, size_t nLength) {
    if (nLength < IMAGE_FILE_TAG.size()) {
        return false;
    }
    return std::string_view(reinterpret_cast<const char*>(pBytes), IMAGE_FILE_TAG.size()) == IMAGE_FILE_TAG;
}

ImageFileFacts InspectImageFile(const std::string& strPath) {
    ImageFileFacts facts;
    std::ifstream file(strPath, std::ios::binary);
    if (!file) {
        return facts;
    }
    std::array<uint8_t, IMAGE_FILE_TAG.size()> abHead{};
    file.read(reinterpret_cast<char*>(abHead.data()), static_cast<std::streamsize>(abHead.size()));
    if (!HasImageTag(abHead.data(), static_cast<size_t>(file.gcount()))) {
        facts.check = ImageFileCheck::NotAnImage;
        return facts;
    }
    file.clear();
    file.seekg(0, std::ios::end);
    const std::streamoff nLength = file.tellg();
    if (nLength < 0) {
        facts.check = ImageFileCheck::CannotOpen;
        return facts;
    }
    if (static_cast<uint64_t>(nLength) > std::numeric_limits<uint32_t>::max()) {
        facts.check = ImageFileCheck::TooLarge;
        return facts;
    }
    facts.check = ImageFileCheck::Ok;
    facts.dwLength = static_cast<uint32_t>(nLength);
    return facts;
}
