// The access-word file reader on a file whose bytes are the fuzz input: it gives a word only when
// the file starts with six lower-case letters followed by nothing but line ends, and always then;
// and a word it gives is stored and read back unchanged, in a file only its owner can read.
#include <sys/stat.h>

#include <algorithm>

#include "fuzz/FuzzSupport.h"
#include "links/AccessWord.h"

namespace {

bool IsLineEnd(uint8_t byte) { return byte == '\n' || byte == '\r'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    FuzzSetUp();
    const std::filesystem::path path = AccessWordFilePath();
    FuzzWriteFile(path, pData, nSize);

    const std::optional<std::string> word = LoadAccessWord();
    const std::string strHead(reinterpret_cast<const char*>(pData), std::min(nSize, kAccessWordLength));
    // A file of the word and at most three line-end bytes is always taken.
    const bool bPlainFile = nSize <= kAccessWordLength + 3 && IsValidAccessWord(strHead) &&
                            std::all_of(pData + strHead.size(), pData + nSize, IsLineEnd);
    FUZZ_CHECK(!bPlainFile || word.has_value());
    if (!word) {
        return 0;
    }
    FUZZ_CHECK(IsValidAccessWord(*word) && *word == strHead);
    // What follows the word, as far as the reader looks, is line ends only.
    const size_t nLooked = std::min(nSize, kAccessWordLength + 3);
    FUZZ_CHECK(std::all_of(pData + kAccessWordLength, pData + nLooked, IsLineEnd));

    FUZZ_CHECK(StoreAccessWord(*word));
    struct stat info {};
    FUZZ_CHECK(::stat(path.c_str(), &info) == 0 && (info.st_mode & 0777) == 0600);
    FUZZ_CHECK(LoadAccessWord() == word);
    return 0;
}
