#include "links/AccessWord.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "links/StatusLog.h"
#include "platform/Profile.h"
#include "platform/ToolTraits.h"

bool IsValidAccessWord(const std::string& strWord) {
    return strWord.size() == kAccessWordLength &&
           std::all_of(strWord.begin(), strWord.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// Both tools read the one setting, kept beside the database tool's profile.
std::filesystem::path AccessWordFilePath() { return ConfigHomeDirectory() / kDbToolTraits.szRegistryKey / "access-word"; }

std::optional<std::string> LoadAccessWord() {
    std::ifstream file(AccessWordFilePath(), std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    // A valid file is the word and a line end; read no more than that and a little.
    std::string strWord(kAccessWordLength + 3, '\0');
    file.read(strWord.data(), static_cast<std::streamsize>(strWord.size()));
    strWord.resize(static_cast<size_t>(file.gcount()));
    while (!strWord.empty() && (strWord.back() == '\n' || strWord.back() == '\r')) {
        strWord.pop_back();
    }
    if (!IsValidAccessWord(strWord)) {
        return std::nullopt;
    }
    return strWord;
}

std::optional<std::string> LoadJobAccessWord() {
    std::optional<std::string> word = LoadAccessWord();
    if (!word) {
        MonitorPrintf("No valid access word: the file %s must hold six lower-case letters.",
                      AccessWordFilePath().string().c_str());
    }
    return word;
}

bool StoreAccessWord(const std::string& strWord) {
    if (!IsValidAccessWord(strWord)) {
        return false;
    }
    const std::filesystem::path path = AccessWordFilePath();
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) {
        return false;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    // An older file may have been made with wider permissions.
    bool bOk = ::fchmod(fd, 0600) == 0;
    const std::string strLine = strWord + "\n";
    bOk = bOk && ::write(fd, strLine.data(), strLine.size()) == static_cast<ssize_t>(strLine.size());
    bOk = (::close(fd) == 0) && bOk;
    return bOk;
}
