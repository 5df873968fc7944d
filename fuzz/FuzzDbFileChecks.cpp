// The checks before an upload, on a ".usr" file whose bytes are the fuzz input and a system version
// text from the input: the header's magic, Flag1, the file's version text, and the model and file
// checks of the version texts. Each reader tells a short file from a good one and hands out no more
// than its field; each check gives no text or one of its own messages.
#include <algorithm>
#include <cstring>

#include "fuzz/FuzzSupport.h"
#include "links/DbFileHeader.h"
#include "links/Model.h"
#include "links/Numbering.h"
#include "links/SystemChecks.h"
#include "platform/ProfileKeys.h"

namespace {

bool Fits(size_t nFileLength, const DbHeaderField& field) {
    return nFileLength >= static_cast<size_t>(field.nOffset + field.nLength);
}

void CheckHeaderReaders(const std::string& strPath, const std::vector<uint8_t>& file) {
    CDbFileHeader header(strPath);
    const bool bValid = header.IsValidHeader();
    const bool bMagicThere = Fits(file.size(), kDbHeaderLayout.magic) &&
                             std::memcmp(file.data() + kDbHeaderLayout.magic.nOffset, DB_HEADER_MAGIC,
                                         sizeof DB_HEADER_MAGIC) == 0;
    FUZZ_CHECK(bValid == bMagicThere);
    FUZZ_CHECK(bValid ? header.GetError() == DBH_ERR_NONE
                      : header.GetError() == (Fits(file.size(), kDbHeaderLayout.magic) ? DBH_ERR_MAGIC : DBH_ERR_SHORT));

    uint8_t byFlag1 = 0;
    const bool bFlagRead = header.ReadFlag1(byFlag1);
    FUZZ_CHECK(bFlagRead == Fits(file.size(), kDbHeaderLayout.flag1));
    FUZZ_CHECK(!bFlagRead || byFlag1 == file[static_cast<size_t>(kDbHeaderLayout.flag1.nOffset)]);

    std::string strText = "unchanged";
    const bool bTextRead = ReadDbFileVersionText(strPath, strText);
    FUZZ_CHECK(bTextRead == Fits(file.size(), kDbHeaderLayout.version));
    if (bTextRead) {
        const auto field = file.begin() + kDbHeaderLayout.version.nOffset;
        FUZZ_CHECK(strText == std::string(field, std::find(field, field + kDbHeaderLayout.version.nLength, 0)));
    } else {
        FUZZ_CHECK(strText == "unchanged");
    }
}

void CheckVersionTexts(int nSystemType, const std::string& strFileVersion, const std::string& strVersion) {
    if (const std::optional<std::string> mismatch = CheckSystemModel(ModelOfSystemType(nSystemType), strVersion)) {
        FUZZ_CHECK(mismatch->find(" system. Select the proper system again") != std::string::npos);
    }
    if (const std::optional<std::string> mismatch = CheckUploadFile(nSystemType, strFileVersion, strVersion)) {
        FUZZ_CHECK(!mismatch->empty());
    }
    if (const std::optional<int> nVersionType = VersionTypeOf(strVersion)) {
        FUZZ_CHECK(*nVersionType == 0 || *nVersionType == 1);
    }
    const int nSerialSizeType = SerialDbSizeType(strVersion, nSystemType);
    FUZZ_CHECK(nSerialSizeType == 0 || nSerialSizeType == 1);
    const int nTcpSizeType = TcpDbSizeType(strVersion, nSystemType);
    FUZZ_CHECK(nTcpSizeType >= 0 && nTcpSizeType <= 3);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    FuzzSetUp();
    CFuzzInput input(pData, nSize);
    // System Types 0 to 6 and a few that are none.
    const int nSystemType = input.TakeByte() % (kSystemTypeCount + 2) - 1;
    WriteProfileInt(kProfSystemType, nSystemType);
    WriteProfileInt(kProfDBSizeType, input.TakeByte() % 5);
    // A VERSION_INF text holds at most 255 bytes, NULs included.
    const std::vector<uint8_t> version = input.TakeBytes(input.TakeByte());
    const std::vector<uint8_t> file = input.TakeRest();

    const std::string strPath = (FuzzScratchDir() / "upload.usr").string();
    FuzzWriteFile(strPath, file.data(), file.size());
    CheckHeaderReaders(strPath, file);

    std::string strFileVersion;
    if (ReadDbFileVersionText(strPath, strFileVersion)) {
        CheckVersionTexts(nSystemType, strFileVersion, std::string(version.begin(), version.end()));
    }
    return 0;
}
