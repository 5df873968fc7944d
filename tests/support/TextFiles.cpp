#include "tests/support/TextFiles.h"

#include <cstdint>
#include <fstream>
#include <sstream>

#include "platform/Format.h"

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string Hex(const std::string& strText) {
    std::string strHex;
    for (const char c : strText) {
        strHex += FormatText("%s%02x", strHex.empty() ? "" : " ", static_cast<uint8_t>(c));
    }
    return strHex;
}
