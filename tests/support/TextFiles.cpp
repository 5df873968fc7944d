#include "tests/support/TextFiles.h"

#include <algorithm>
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

std::vector<std::string> TraceLineTexts(const std::string& strTrace) {
    std::vector<std::string> texts;
    std::istringstream lines(strTrace);
    for (std::string strLine; std::getline(lines, strLine);) {
        const size_t nEnd = strLine.find(']');
        texts.push_back(nEnd == std::string::npos ? strLine : strLine.substr(nEnd + 1));
    }
    return texts;
}

bool ContainsLine(const std::vector<std::string>& lines, const std::string& strLine) {
    return std::find(lines.begin(), lines.end(), strLine) != lines.end();
}

bool ContainsLinesInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected) {
    auto at = lines.begin();
    for (const std::string& strWanted : expected) {
        at = std::find(at, lines.end(), strWanted);
        if (at == lines.end()) {
            return false;
        }
        ++at;
    }
    return true;
}
