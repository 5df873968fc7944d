#include "links/DbFileHeader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "links/Numbering.h"
#include "platform/ProfileKeys.h"

namespace {

// Base address and maximum database size of each model. TKX-900 and TKX-500 come in two database
// sizes, told apart by "DB Size Type" 0 and 1; the other models have one size.
struct DbModelLayout {
    uint32_t dwBaseAddress;
    uint32_t adwMaxDBSize[2];  // by DB Size Type 0 and 1
    bool bSizeByDbSizeType;
};

constexpr DbModelLayout kModelLayouts[kSystemTypeCount] = {
    {0x10000000, {0x170000, 0x190000}, true},   // SYS_TKX900
    {0x10000000, {0x280000, 0x280000}, false},  // SYS_TKX900EXP
    {0x01000000, {0x90000, 0xB0000}, true},     // SYS_TKX500
    {0x01000000, {0x80000, 0x80000}, false},    // SYS_TKX70
    {0x01000000, {0x80000, 0x80000}, false},    // SYS_OPALKORU
    {0x01000000, {0x100000, 0x100000}, false},  // SYS_TKX80
    {0x01000000, {0x100000, 0x100000}, false},  // SYS_OPALKORUIP
};

struct DbBlock {
    uint32_t dwAddress;
    uint32_t dwSize;
};
using DbBlockEntry = std::vector<DbBlock>;

// The block-range table of each model: entry row + DB Size Type holds the blocks of a range.
const std::vector<DbBlockEntry>& BlockEntriesOf(int nSystemType) {
    static const std::array<std::vector<DbBlockEntry>, kSystemTypeCount> kBlockTables{{
        // SYS_TKX900
        {{{0x10000000, 0x170000}}, {{0x10000000, 0x190000}}, {{0x10000000, 0x1C0000}}, {{0x10000000, 0x192000}}},
        // SYS_TKX900EXP
        {{{0x10000000, 0x280000}}, {{0x10000000, 0x300000}}, {{0x10000000, 0x305000}}},
        // SYS_TKX500
        {{{0x01000000, 0x90000}}, {{0x01000000, 0xB0000}}, {{0x01000000, 0xD0000}}},
        // SYS_TKX70
        {{{0x01000000, 0x80000}}, {{0x01000000, 0x80000}}, {{0x01000000, 0x80000}}},
        // SYS_OPALKORU
        {{{0x01000000, 0x80000}}, {{0x01000000, 0x80000}}, {{0x01000000, 0x80000}}},
        // SYS_TKX80
        {{{0x01000000, 0x100000}}, {{0x01000000, 0x100000}}, {{0x01000000, 0x100000}}},
        // SYS_OPALKORUIP
        {{{0x01000000, 0x100000}}, {{0x01000000, 0x100000}}, {{0x01000000, 0x100000}}},
    }};
    return kBlockTables[static_cast<size_t>(nSystemType)];
}

bool IsKnownSystemType(int nSystemType) { return nSystemType >= 0 && nSystemType < kSystemTypeCount; }

// Entry nIndex of the model's table, or nullptr when the model or the entry does not exist.
const DbBlockEntry* FindEntry(int nSystemType, long long nIndex) {
    if (!IsKnownSystemType(nSystemType)) {
        return nullptr;
    }
    const std::vector<DbBlockEntry>& entries = BlockEntriesOf(nSystemType);
    if (nIndex < 0 || nIndex >= static_cast<long long>(entries.size())) {
        return nullptr;
    }
    return &entries[static_cast<size_t>(nIndex)];
}

const DbBlock* FindBlock(const DbBlockEntry* pEntry, int nBlock) {
    if (pEntry == nullptr || nBlock < 0 || static_cast<size_t>(nBlock) >= pEntry->size()) {
        return nullptr;
    }
    return &(*pEntry)[static_cast<size_t>(nBlock)];
}

// The entry of a database range for the model in the profile now, or nullptr without one.
const DbBlockEntry* FindRangeEntry(int nRow) {
    if (nRow < DBRANGE_WHOLE || nRow > DBRANGE_SPD) {
        return nullptr;
    }
    const int nSystemType = ReadProfileInt(kProfSystemType);
    return FindEntry(nSystemType, static_cast<long long>(nRow) + ReadProfileInt(kProfDBSizeType));
}

// The model's base address and maximum database size; FALSE when the model has none.
bool LookupModelLayout(int nSystemType, int nDbSizeType, uint32_t& dwBaseAddress, uint32_t& dwMaxDBSize) {
    if (!IsKnownSystemType(nSystemType)) {
        return false;
    }
    const DbModelLayout& layout = kModelLayouts[nSystemType];
    if (!layout.bSizeByDbSizeType) {
        dwBaseAddress = layout.dwBaseAddress;
        dwMaxDBSize = layout.adwMaxDBSize[0];
        return true;
    }
    if (nDbSizeType == 0 || nDbSizeType == 1) {
        dwBaseAddress = layout.dwBaseAddress;
        dwMaxDBSize = layout.adwMaxDBSize[nDbSizeType];
        return true;
    }
    // DB Size Types 2 and 3 (from the TCP negotiation) have no size of their own: the whole
    // range's block for them spans the database.
    const DbBlock* pWhole = FindBlock(FindEntry(nSystemType, nDbSizeType), 0);
    if (pWhole == nullptr) {
        return false;
    }
    dwBaseAddress = layout.dwBaseAddress;
    dwMaxDBSize = pWhole->dwSize;
    return true;
}

void PutBigEndian32(uint8_t* pDest, uint32_t dwValue) {
    pDest[0] = static_cast<uint8_t>(dwValue >> 24);
    pDest[1] = static_cast<uint8_t>(dwValue >> 16);
    pDest[2] = static_cast<uint8_t>(dwValue >> 8);
    pDest[3] = static_cast<uint8_t>(dwValue);
}

// Copies a text into its header field, cut to the field's length; the rest stays NUL.
void PutText(uint8_t* pHeader, const DbHeaderField& field, const std::string& strText) {
    std::memcpy(pHeader + field.nOffset, strText.c_str(), strnlen(strText.c_str(), static_cast<size_t>(field.nLength)));
}

// One open file; closed when it goes, or by Close, which tells whether the close succeeded.
class CFileDescriptor {
public:
    explicit CFileDescriptor(int fd) : m_fd(fd) {}
    ~CFileDescriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    CFileDescriptor(const CFileDescriptor&) = delete;
    CFileDescriptor& operator=(const CFileDescriptor&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    int Get() const { return m_fd; }
    bool Close() { return ::close(std::exchange(m_fd, -1)) == 0; }

private:
    int m_fd;
};

// Opens the file; an empty name or a failed open gives a closed descriptor.
CFileDescriptor OpenFile(const std::string& strFileName, int nFlags) {
    if (strFileName.empty()) {
        return CFileDescriptor(-1);
    }
    int fd;
    do {
        fd = ::open(strFileName.c_str(), nFlags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return CFileDescriptor(fd);
}

// Writes all bytes at the offset; a failed or stalled write is FALSE.
bool WriteAllAt(int fd, const uint8_t* pBytes, size_t nCount, off_t nOffset) {
    while (nCount > 0) {
        const ssize_t nWritten = ::pwrite(fd, pBytes, nCount, nOffset);
        if (nWritten < 0 && errno == EINTR) {
            continue;
        }
        if (nWritten <= 0) {
            return false;
        }
        pBytes += nWritten;
        nCount -= static_cast<size_t>(nWritten);
        nOffset += nWritten;
    }
    return true;
}

// Reads exactly nCount bytes at the offset; a failed or short read is FALSE.
bool ReadAllAt(int fd, uint8_t* pBytes, size_t nCount, off_t nOffset) {
    while (nCount > 0) {
        const ssize_t nRead = ::pread(fd, pBytes, nCount, nOffset);
        if (nRead < 0 && errno == EINTR) {
            continue;
        }
        if (nRead <= 0) {
            return false;
        }
        pBytes += nRead;
        nCount -= static_cast<size_t>(nRead);
        nOffset += nRead;
    }
    return true;
}

// The file's length, or -1 when it cannot be told.
off_t FileLength(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 ? info.st_size : -1;
}

// Reads one header field of the file; the error code, DBH_ERR_NONE when the field was read.
int ReadHeaderField(const std::string& strFileName, const DbHeaderField& field, uint8_t* pBytes) {
    CFileDescriptor file = OpenFile(strFileName, O_RDONLY);
    if (!file.IsOpen()) {
        return DBH_ERR_OPEN;
    }
    const off_t nLength = FileLength(file.Get());
    if (nLength < 0) {
        return DBH_ERR_IO;
    }
    if (nLength < field.nOffset + field.nLength) {
        return DBH_ERR_SHORT;
    }
    return ReadAllAt(file.Get(), pBytes, static_cast<size_t>(field.nLength), field.nOffset) ? DBH_ERR_NONE
                                                                                             : DBH_ERR_IO;
}

// Opens the file with nOpenFlags and writes the bytes at the offset; a write that fails or falls
// short, or a failed close, is DBH_ERR_IO.
int WriteHeaderBytes(const std::string& strFileName, int nOpenFlags, off_t nOffset, const uint8_t* pBytes,
                     size_t nCount) {
    CFileDescriptor file = OpenFile(strFileName, nOpenFlags);
    if (!file.IsOpen()) {
        return DBH_ERR_OPEN;
    }
    return WriteAllAt(file.Get(), pBytes, nCount, nOffset) && file.Close() ? DBH_ERR_NONE : DBH_ERR_IO;
}

}  // namespace

CDbFileHeader::CDbFileHeader() : CDbFileHeader(std::string()) {}

CDbFileHeader::CDbFileHeader(std::string strFileName) : m_strFileName(std::move(strFileName)) {
    m_bHasLayout = LookupModelLayout(ReadProfileInt(kProfSystemType), ReadProfileInt(kProfDBSizeType),
                                     m_dwBaseAddress, m_dwMaxDBSize);
}

CDbFileHeader::~CDbFileHeader() = default;

bool CDbFileHeader::MakeHeader(const std::string& strProduct, const std::string& strVersion,
                               uint32_t dwBaseAddress, uint32_t dwSize) {
    if (m_strFileName.empty() || !m_bHasLayout) {
        return false;
    }
    std::array<uint8_t, DB_HEADER_SIZE> abHeader{};
    PutText(abHeader.data(), kDbHeaderLayout.product, strProduct);
    PutText(abHeader.data(), kDbHeaderLayout.version, strVersion);
    std::memcpy(abHeader.data() + kDbHeaderLayout.magic.nOffset, DB_HEADER_MAGIC, sizeof DB_HEADER_MAGIC);
    PutBigEndian32(abHeader.data() + kDbHeaderLayout.baseAddress.nOffset, dwBaseAddress);
    PutBigEndian32(abHeader.data() + kDbHeaderLayout.size.nOffset, dwSize);
    m_nError = WriteHeaderBytes(m_strFileName, O_WRONLY | O_CREAT | O_TRUNC, 0, abHeader.data(), abHeader.size());
    return m_nError == DBH_ERR_NONE;
}

bool CDbFileHeader::IsValidHeader() {
    m_nError = DBH_ERR_NONE;
    return CheckMagic();
}

bool CDbFileHeader::CheckMagic() {
    if (m_strFileName.empty()) {
        return false;
    }
    uint8_t abMagic[sizeof DB_HEADER_MAGIC];
    const int nError = ReadHeaderField(m_strFileName, kDbHeaderLayout.magic, abMagic);
    if (nError != DBH_ERR_NONE) {
        m_nError = nError;
        return false;
    }
    if (std::memcmp(abMagic, DB_HEADER_MAGIC, sizeof abMagic) != 0) {
        m_nError = DBH_ERR_MAGIC;
        return false;
    }
    return true;
}

bool CDbFileHeader::ReadFlag1(uint8_t& byFlag1) {
    m_nError = ReadHeaderField(m_strFileName, kDbHeaderLayout.flag1, &byFlag1);
    return m_nError == DBH_ERR_NONE;
}

bool CDbFileHeader::SetFlag1(uint8_t byBits) {
    uint8_t byFlag1 = 0;
    return ReadFlag1(byFlag1) && WriteFlag1(static_cast<uint8_t>(byFlag1 | byBits));
}

bool CDbFileHeader::ResetFlag1(uint8_t byBits) {
    uint8_t byFlag1 = 0;
    return ReadFlag1(byFlag1) && WriteFlag1(static_cast<uint8_t>(byFlag1 & ~byBits));
}

// Flag writes open the file without cutting it.
bool CDbFileHeader::WriteFlag1(uint8_t byFlag1) {
    m_nError = WriteHeaderBytes(m_strFileName, O_WRONLY, kDbHeaderLayout.flag1.nOffset, &byFlag1, 1);
    return m_nError == DBH_ERR_NONE;
}

bool CDbFileHeader::GetBlockCount(int nRow, int& nCount) {
    const DbBlockEntry* pEntry = FindRangeEntry(nRow);
    if (pEntry == nullptr) {
        return false;
    }
    nCount = static_cast<int>(pEntry->size());
    return true;
}

bool CDbFileHeader::GetBlockAddress(int nRow, uint32_t& dwAddress, int nBlock) {
    const DbBlock* pBlock = FindBlock(FindRangeEntry(nRow), nBlock);
    if (pBlock == nullptr) {
        return false;
    }
    dwAddress = pBlock->dwAddress;
    return true;
}

bool CDbFileHeader::GetBlockSize(int nRow, uint32_t& dwSize, int nBlock) {
    const DbBlock* pBlock = FindBlock(FindRangeEntry(nRow), nBlock);
    if (pBlock == nullptr) {
        return false;
    }
    dwSize = pBlock->dwSize;
    return true;
}
