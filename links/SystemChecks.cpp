#include "links/SystemChecks.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <initializer_list>

#include "links/DbFileHeader.h"
#include "links/Numbering.h"

namespace {

// Character i of a text; '\0' (which no test looks for) beyond its end or at a NUL pad.
char CharAt(const std::string& strText, size_t i) { return i < strText.size() ? strText[i] : '\0'; }

bool IsOneOf(char c, std::initializer_list<char> chars) {
    for (const char wanted : chars) {
        if (c == wanted) {
            return true;
        }
    }
    return false;
}

// Whether characters 2 and 3 of the text are one of the two-character model codes.
bool ModelCodeIs(const std::string& strText, std::initializer_list<const char*> codes) {
    for (const char* szCode : codes) {
        if (CharAt(strText, 2) == szCode[0] && CharAt(strText, 3) == szCode[1]) {
            return true;
        }
    }
    return false;
}

struct ModelCheckRow {
    Model model;
    bool (*pfnMatches)(const std::string& strVersion);
    const char* szMessage;
};

constexpr ModelCheckRow kModelChecks[] = {
    {Model::TKX900, [](const std::string& v) { return IsOneOf(CharAt(v, 2), {'3', '8'}); },  // Office, Hotel
     "This is not TKX-900 system. Select the proper system again"},
    {Model::TKX900Exp, [](const std::string& v) { return ModelCodeIs(v, {"60", "62"}); },
     "This is not TKX-900 Exp system. Select the proper system again"},
    {Model::TKX500, [](const std::string& v) { return CharAt(v, 2) == '9'; },
     "This is not TKX-500 system. Select the proper system again"},
    {Model::TKX70, [](const std::string& v) { return ModelCodeIs(v, {"66", "67"}); },
     "This is not TKX-70 system. Select the proper system again"},
    {Model::OpalKoru, [](const std::string& v) { return ModelCodeIs(v, {"84"}); },
     "This is not OPAL KORU system. Select the proper system again"},
    {Model::TKX80, [](const std::string& v) { return ModelCodeIs(v, {"88"}); },
     "This is not TKX-80 system. Select the proper system again"},
    {Model::OpalKoruIp, [](const std::string& v) { return ModelCodeIs(v, {"68"}); },
     "This is not OPAL KORU IP system. Select the proper system again"},
};

// fv: the file's version text, v: the system's.
struct FileCheckRow {
    int nSystemType;  // -1: every model
    bool (*pfnPasses)(const std::string& fv, const std::string& v);
    const char* szMessage;
};

// Checked in this order; the first that fails is shown.
constexpr FileCheckRow kFileChecks[] = {
    {-1, [](const std::string& fv, const std::string& v) { return !(CharAt(fv, 3) == '0' && CharAt(v, 3) == '1'); },
     "You're not allowed to upload QV50P file to QV51P system"},

    {SYS_TKX900, [](const std::string& fv, const std::string&) { return IsOneOf(CharAt(fv, 2), {'3', '8'}); },
     "This is not the DB File of TKX-900 "},
    {SYS_TKX900, [](const std::string& fv, const std::string& v) { return !(CharAt(fv, 2) == '3' && CharAt(v, 2) == '8'); },
     "This is TKX-900 Hotel system. Select the Hotel file again"},
    {SYS_TKX900, [](const std::string& fv, const std::string& v) { return !(CharAt(fv, 2) == '8' && CharAt(v, 2) == '3'); },
     "This is TKX-900 Office system. Select the Office file again"},

    {SYS_TKX900EXP,
     [](const std::string& fv, const std::string& v) {
         return CharAt(fv, 2) == '6' && (CharAt(fv, 3) == '0' || CharAt(v, 3) == '2');
     },
     "This is not the DB File of TKX-900 Exp "},

    {SYS_TKX500, [](const std::string& fv, const std::string&) { return CharAt(fv, 2) == '9'; },
     "This is not the DB File of TKX-500 "},
    {SYS_TKX500, [](const std::string& fv, const std::string& v) { return !(CharAt(fv, 3) == '0' && CharAt(v, 3) == '2'); },
     "This is Hotel system. Select the Hotel file again"},
    {SYS_TKX500, [](const std::string& fv, const std::string& v) { return !(CharAt(fv, 3) == '2' && CharAt(v, 3) == '0'); },
     "This is Office system. Select the Office file again"},

    {SYS_TKX70, [](const std::string& fv, const std::string&) { return ModelCodeIs(fv, {"66", "67"}); },
     "This is not the DB File of TKX-70 "},
    {SYS_OPALKORU, [](const std::string& fv, const std::string&) { return ModelCodeIs(fv, {"84"}); },
     "This is not the DB File of OPAL KORU "},
    {SYS_TKX80, [](const std::string& fv, const std::string&) { return ModelCodeIs(fv, {"88"}); },
     "This is not the DB File of TKX-80 "},
    {SYS_OPALKORUIP, [](const std::string& fv, const std::string&) { return ModelCodeIs(fv, {"68"}); },
     "This is not the DB File of OPAL KORU IP "},
};

bool IsSmallDatabase(const std::string& strVersion) { return IsOneOf(CharAt(strVersion, 6), {'1', '2', 'A', 'B'}); }

}  // namespace

std::optional<std::string> CheckSystemModel(std::optional<Model> model, const std::string& strVersion) {
    for (const ModelCheckRow& row : kModelChecks) {
        if (model == row.model && !row.pfnMatches(strVersion)) {
            return std::string(row.szMessage);
        }
    }
    return std::nullopt;
}

std::optional<std::string> CheckUploadFile(int nSystemType, const std::string& strFileVersion,
                                           const std::string& strSystemVersion) {
    for (const FileCheckRow& row : kFileChecks) {
        const bool bApplies = row.nSystemType == -1 || row.nSystemType == nSystemType;
        if (bApplies && !row.pfnPasses(strFileVersion, strSystemVersion)) {
            return std::string(row.szMessage);
        }
    }
    return std::nullopt;
}

bool ReadDbFileVersionText(const std::string& strPath, std::string& strText) {
    std::ifstream file(strPath, std::ios::binary);
    if (!file.seekg(kDbHeaderLayout.version.nOffset)) {
        return false;
    }
    std::array<char, kDbHeaderLayout.version.nLength> acField{};
    if (!file.read(acField.data(), acField.size())) {
        return false;
    }
    const auto nulAt = std::find(acField.begin(), acField.end(), '\0');
    strText.assign(acField.begin(), nulAt);
    return true;
}

std::optional<int> VersionTypeOf(const std::string& strVersion) {
    if (CharAt(strVersion, 2) != '9') {
        return std::nullopt;
    }
    switch (CharAt(strVersion, 3)) {
        case '0':
            return 0;
        case '1':
            return 1;
        default:
            return std::nullopt;
    }
}

int SerialDbSizeType(const std::string& strVersion, int) { return IsSmallDatabase(strVersion) ? 0 : 1; }

int TcpDbSizeType(const std::string& strVersion, int nSystemType) {
    if (IsSmallDatabase(strVersion)) {
        return 0;
    }
    if (!IsOneOf(CharAt(strVersion, 6), {'3', 'C'})) {
        return 0;
    }
    if (IsOneOf(CharAt(strVersion, 8), {'7', '8', '9'})) {
        return 2;
    }
    if (nSystemType == SYS_TKX900 && CharAt(strVersion, 2) == '8') {
        return 3;
    }
    return 1;
}
