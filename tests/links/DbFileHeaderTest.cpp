#include "links/DbFileHeader.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "links/Numbering.h"
#include "platform/Profile.h"
#include "platform/ProfileKeys.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes ReadBytes(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& file, const Bytes& bytes) {
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A well-formed header with the given Flag1, followed by a few image bytes.
Bytes HeaderWithFlag1(uint8_t byFlag1) {
    Bytes bytes(DB_HEADER_SIZE + 8, 0x5A);
    std::fill(bytes.begin(), bytes.begin() + DB_HEADER_SIZE, 0);
    const uint8_t abMagic[] = {0xDE, 0xAD, 0xC0, 0xDE};
    std::copy(std::begin(abMagic), std::end(abMagic), bytes.begin() + 32);
    bytes[44] = byFlag1;
    return bytes;
}

// Lets this process write files only up to a size, as a full disk would: a write beyond it fails
// (EFBIG) or falls short. SIGXFSZ is ignored meanwhile so that the write reports the error.
class CScopedFileSizeLimit {
public:
    explicit CScopedFileSizeLimit(rlim_t nLimit) {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = nLimit;
        m_bActive = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~CScopedFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool IsActive() const { return m_bActive; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_bActive = false;
};

class DbFileHeaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string strTemplate = (fs::temp_directory_path() / "dbheader-XXXXXX").string();
        ASSERT_NE(mkdtemp(strTemplate.data()), nullptr);
        m_dir = strTemplate;
        SetProfile(MakeFileProfile(m_dir / "p.ini"));
    }

    void TearDown() override {
        SetProfile(nullptr);
        std::error_code error;
        fs::remove_all(m_dir, error);
    }

    static void SetModel(int nSystemType, int nDbSizeType) {
        ASSERT_TRUE(WriteProfileInt(kProfSystemType, nSystemType));
        ASSERT_TRUE(WriteProfileInt(kProfDBSizeType, nDbSizeType));
    }

    fs::path File(const char* szName) const { return m_dir / szName; }

    fs::path m_dir;
};

TEST_F(DbFileHeaderTest, MakeHeaderLaysOutEveryByte) {
    SetModel(SYS_TKX500, 1);
    const fs::path file = File("db.usr");
    CDbFileHeader header(file.string());
    EXPECT_EQ(header.m_dwBaseAddress, 0x01000000u);
    EXPECT_EQ(header.m_dwMaxDBSize, 0xB0000u);

    ASSERT_TRUE(header.MakeHeader(kDbProductText, "ABCDEFGHIJKLMNOPQR", header.m_dwBaseAddress,
                                  header.m_dwMaxDBSize));
    EXPECT_EQ(header.GetError(), DBH_ERR_NONE);

    Bytes expected(176, 0);
    std::memcpy(expected.data(), "KVRUD-C.8Bb", 11);
    std::memcpy(expected.data() + 16, "ABCDEFGHIJKLMNOP", 16);  // cut to 16, no NUL
    const uint8_t abFixed[] = {0xDE, 0xAD, 0xC0, 0xDE, 0x01, 0x00, 0x00, 0x00, 0x00, 0x0B, 0x00, 0x00};
    std::memcpy(expected.data() + 32, abFixed, sizeof abFixed);
    EXPECT_EQ(ReadBytes(file), expected);
    EXPECT_TRUE(header.IsValidHeader());
}

TEST_F(DbFileHeaderTest, MakeHeaderCutsAnExistingLongerFile) {
    SetModel(SYS_TKX900, 0);
    const fs::path file = File("old.usr");
    WriteBytes(file, Bytes(5000, 0xFF));
    CDbFileHeader header(file.string());
    ASSERT_TRUE(header.MakeHeader(kDbProductText, "V1", header.m_dwBaseAddress, header.m_dwMaxDBSize));
    const Bytes bytes = ReadBytes(file);
    ASSERT_EQ(bytes.size(), 176u);
    EXPECT_EQ(bytes[18], 0);  // the old 0xFF bytes are gone, the short text is NUL-padded
    EXPECT_EQ(bytes[44], 0);  // Flag1 of a new header
    EXPECT_TRUE(header.IsValidHeader());
}

TEST_F(DbFileHeaderTest, PathsLongerThan255CharactersAreKeptWhole) {
    SetModel(SYS_TKX70, 0);
    fs::path dir = m_dir;
    for (int i = 0; i < 4; ++i) {
        dir /= std::string(80, static_cast<char>('a' + i));
    }
    fs::create_directories(dir);
    const fs::path file = dir / "long.usr";
    ASSERT_GT(file.string().size(), 300u);
    CDbFileHeader header(file.string());
    ASSERT_TRUE(header.MakeHeader(kDbProductText, "V", header.m_dwBaseAddress, header.m_dwMaxDBSize));
    EXPECT_EQ(fs::file_size(file), 176u);
    EXPECT_TRUE(header.IsValidHeader());
}

// Each model's layout, the size field of the header made for it, and the models without one.
TEST_F(DbFileHeaderTest, ModelLayoutsAndTheHeadersMadeForThem) {
    struct Case {
        int nSystemType;
        int nDbSizeType;
        bool bHasLayout;
        uint32_t dwBase;
        uint32_t dwMaxSize;
    };
    const Case cases[] = {
        {0, 0, true, 0x10000000, 0x170000}, {0, 1, true, 0x10000000, 0x190000},
        {0, 2, true, 0x10000000, 0x1C0000},  // DB Size Types 2 and 3: the whole range's block
        {0, 3, true, 0x10000000, 0x192000}, {1, 0, true, 0x10000000, 0x280000},
        {1, 1, true, 0x10000000, 0x280000}, {1, 3, true, 0x10000000, 0x280000},
        {2, 0, true, 0x01000000, 0x90000},  {2, 1, true, 0x01000000, 0xB0000},
        {2, 2, true, 0x01000000, 0xD0000},  {2, 3, false, 0, 0},  // no entry 3 for TKX-500
        {2, -1, false, 0, 0},               {3, 0, true, 0x01000000, 0x80000},
        {4, 1, true, 0x01000000, 0x80000},  {5, 0, true, 0x01000000, 0x100000},
        {6, 1, true, 0x01000000, 0x100000}, {7, 0, false, 0, 0},
        {-1, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "System Type " << c.nSystemType << ", DB Size Type " << c.nDbSizeType);
        SetModel(c.nSystemType, c.nDbSizeType);
        const fs::path file = File("model.usr");
        fs::remove(file);
        CDbFileHeader header(file.string());
        EXPECT_EQ(header.m_dwBaseAddress, c.dwBase);
        EXPECT_EQ(header.m_dwMaxDBSize, c.dwMaxSize);
        EXPECT_EQ(header.MakeHeader(kDbProductText, "V", header.m_dwBaseAddress, header.m_dwMaxDBSize),
                  c.bHasLayout);
        if (!c.bHasLayout) {
            EXPECT_FALSE(fs::exists(file));
            continue;
        }
        const Bytes bytes = ReadBytes(file);
        ASSERT_EQ(bytes.size(), 176u);
        const Bytes sizeField(bytes.begin() + 40, bytes.begin() + 44);
        const Bytes expectedSize = {static_cast<uint8_t>(c.dwMaxSize >> 24), static_cast<uint8_t>(c.dwMaxSize >> 16),
                                    static_cast<uint8_t>(c.dwMaxSize >> 8), static_cast<uint8_t>(c.dwMaxSize)};
        EXPECT_EQ(sizeField, expectedSize);
    }
}

TEST_F(DbFileHeaderTest, HeaderChecksReportTheirErrors) {
    struct Case {
        const char* szWhat;
        Bytes content;  // empty: no file
        bool bValid;
        int nError;
    };
    Bytes wrongMagic = HeaderWithFlag1(0);
    wrongMagic[35] = 0xDF;
    Bytes exactlyMagic = HeaderWithFlag1(0);
    exactlyMagic.resize(36);
    const Case cases[] = {
        {"missing file", {}, false, DBH_ERR_OPEN},
        {"35 bytes", Bytes(35, 0), false, DBH_ERR_SHORT},
        {"magic DE AD C0 DF", wrongMagic, false, DBH_ERR_MAGIC},
        {"36 bytes ending in the magic", exactlyMagic, true, DBH_ERR_NONE},
        {"whole header", HeaderWithFlag1(0xE0), true, DBH_ERR_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szWhat);
        const fs::path file = File("check.usr");
        fs::remove(file);
        if (!c.content.empty()) {
            WriteBytes(file, c.content);
        }
        CDbFileHeader header(file.string());
        EXPECT_EQ(header.IsValidHeader(), c.bValid);
        EXPECT_EQ(header.GetError(), c.nError);
    }
}

// A directory opens for reading and fails every read: error 2. A few entries make it long enough
// for the header checks on every file system.
TEST_F(DbFileHeaderTest, AFailedReadIsError2) {
    const fs::path dir = File("folder.usr");
    fs::create_directory(dir);
    for (char c = 'a'; c < 'g'; ++c) {
        WriteBytes(dir / std::string(40, c), {});
    }
    struct stat info {};
    ASSERT_EQ(stat(dir.c_str(), &info), 0);
    ASSERT_GE(info.st_size, 45);
    CDbFileHeader header(dir.string());
    EXPECT_FALSE(header.IsValidHeader());
    EXPECT_EQ(header.GetError(), DBH_ERR_IO);
    uint8_t byFlag1 = 0;
    EXPECT_FALSE(header.ReadFlag1(byFlag1));
    EXPECT_EQ(header.GetError(), DBH_ERR_IO);
    EXPECT_FALSE(header.SetFlag1(kFlag1Lcr));
    EXPECT_EQ(header.GetError(), DBH_ERR_IO);
}

TEST_F(DbFileHeaderTest, WithoutAFileNothingIsTouched) {
    CDbFileHeader header;
    EXPECT_FALSE(header.MakeHeader(kDbProductText, "V", header.m_dwBaseAddress, header.m_dwMaxDBSize));
    EXPECT_FALSE(header.CheckMagic());
    EXPECT_EQ(header.GetError(), DBH_ERR_NONE);
    uint8_t byFlag1 = 0;
    EXPECT_FALSE(header.ReadFlag1(byFlag1));
    EXPECT_EQ(header.GetError(), DBH_ERR_OPEN);
}

TEST_F(DbFileHeaderTest, Flag1IsSetAndResetInPlace) {
    const fs::path file = File("flags.usr");
    const Bytes original = HeaderWithFlag1(kFlag1Spd);
    WriteBytes(file, original);
    CDbFileHeader header(file.string());

    ASSERT_TRUE(header.SetFlag1(kFlag1Lcr));
    uint8_t byFlag1 = 0;
    ASSERT_TRUE(header.ReadFlag1(byFlag1));
    EXPECT_EQ(byFlag1, 0x60);
    Bytes expected = original;
    expected[44] = 0x60;
    EXPECT_EQ(ReadBytes(file), expected);  // nothing else changed, nothing cut

    ASSERT_TRUE(header.ResetFlag1(kFlag1Whole));
    ASSERT_TRUE(header.ReadFlag1(byFlag1));
    EXPECT_EQ(byFlag1, 0);
    expected[44] = 0;
    EXPECT_EQ(ReadBytes(file), expected);
    EXPECT_EQ(header.GetError(), DBH_ERR_NONE);
}

TEST_F(DbFileHeaderTest, Flag1FailuresLeaveTheFileAlone) {
    struct Case {
        const char* szWhat;
        Bytes content;  // empty: no file
        int nError;
    };
    const Case cases[] = {
        {"missing file", {}, DBH_ERR_OPEN},
        {"44 bytes", Bytes(44, 0x11), DBH_ERR_SHORT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szWhat);
        const fs::path file = File("short.usr");
        fs::remove(file);
        if (!c.content.empty()) {
            WriteBytes(file, c.content);
        }
        CDbFileHeader header(file.string());
        uint8_t byFlag1 = 0;
        EXPECT_FALSE(header.ReadFlag1(byFlag1));
        EXPECT_EQ(header.GetError(), c.nError);
        EXPECT_FALSE(header.SetFlag1(kFlag1Whole));
        EXPECT_EQ(header.GetError(), c.nError);
        EXPECT_FALSE(header.ResetFlag1(kFlag1Whole));
        EXPECT_EQ(header.GetError(), c.nError);
        if (c.content.empty()) {
            EXPECT_FALSE(fs::exists(file));
        } else {
            EXPECT_EQ(ReadBytes(file), c.content);
        }
    }
}

TEST_F(DbFileHeaderTest, MakeHeaderFailuresAreReported) {
    SetModel(SYS_TKX80, 0);
    {
        CDbFileHeader header((m_dir / "no-such-folder" / "db.usr").string());
        EXPECT_FALSE(header.MakeHeader(kDbProductText, "V", header.m_dwBaseAddress, header.m_dwMaxDBSize));
        EXPECT_EQ(header.GetError(), DBH_ERR_OPEN);
    }
    {
        // /dev/full opens for writing and fails every write.
        CDbFileHeader header("/dev/full");
        EXPECT_FALSE(header.MakeHeader(kDbProductText, "V", header.m_dwBaseAddress, header.m_dwMaxDBSize));
        EXPECT_EQ(header.GetError(), DBH_ERR_IO);
    }
    {
        // The disk fills after 100 bytes: the write falls short.
        const fs::path file = File("full.usr");
        CDbFileHeader header(file.string());
        bool bMade = true;
        {
            CScopedFileSizeLimit limit(100);
            ASSERT_TRUE(limit.IsActive());
            bMade = header.MakeHeader(kDbProductText, "V", header.m_dwBaseAddress, header.m_dwMaxDBSize);
        }
        EXPECT_FALSE(bMade);
        EXPECT_EQ(header.GetError(), DBH_ERR_IO);
        EXPECT_EQ(fs::file_size(file), 100u);
    }
}

TEST_F(DbFileHeaderTest, AFailedFlagWriteIsError2) {
    const fs::path file = File("flagwrite.usr");
    const Bytes original = HeaderWithFlag1(kFlag1Spd);
    WriteBytes(file, original);
    CDbFileHeader header(file.string());
    bool bSet = true;
    bool bReset = true;
    int nSetError = DBH_ERR_NONE;
    {
        // Flag1 lies beyond the size this process may write: the read works, the write fails.
        CScopedFileSizeLimit limit(40);
        ASSERT_TRUE(limit.IsActive());
        bSet = header.SetFlag1(kFlag1Lcr);
        nSetError = header.GetError();
        bReset = header.ResetFlag1(kFlag1Spd);
    }
    EXPECT_FALSE(bSet);
    EXPECT_EQ(nSetError, DBH_ERR_IO);
    EXPECT_FALSE(bReset);
    EXPECT_EQ(header.GetError(), DBH_ERR_IO);
    EXPECT_EQ(ReadBytes(file), original);
}

// Block lookups over System Types x DB range rows x DB Size Types, with the entries that do not exist.
TEST_F(DbFileHeaderTest, BlockLookupsFollowTheRangeTables) {
    struct Case {
        int nSystemType;
        int nDbSizeType;
        int nRow;
        bool bFound;
        uint32_t dwAddress;
        uint32_t dwSize;
    };
    const Case cases[] = {
        {0, 0, 0, true, 0x10000000, 0x170000},   {0, 0, 1, true, 0x10000000, 0x190000},
        {0, 0, 2, true, 0x10000000, 0x1C0000},   {0, 1, 2, true, 0x10000000, 0x192000},
        {0, 2, 0, true, 0x10000000, 0x1C0000},   {0, 3, 0, true, 0x10000000, 0x192000},
        {0, 2, 2, false, 0, 0},                  {0, 3, 1, false, 0, 0},
        {1, 0, 0, true, 0x10000000, 0x280000},   {1, 0, 1, true, 0x10000000, 0x300000},
        {1, 0, 2, true, 0x10000000, 0x305000},   {1, 1, 2, false, 0, 0},
        {1, 2, 0, true, 0x10000000, 0x305000},   {1, 3, 0, false, 0, 0},
        {2, 0, 0, true, 0x01000000, 0x90000},    {2, 1, 0, true, 0x01000000, 0xB0000},
        {2, 1, 1, true, 0x01000000, 0xD0000},    {2, 2, 0, true, 0x01000000, 0xD0000},
        {2, 3, 0, false, 0, 0},                  {3, 0, 2, true, 0x01000000, 0x80000},
        {4, 1, 1, true, 0x01000000, 0x80000},    {4, 1, 2, false, 0, 0},
        {5, 0, 1, true, 0x01000000, 0x100000},   {6, 1, 1, true, 0x01000000, 0x100000},
        {6, 2, 1, false, 0, 0},                  {0, 0, 3, false, 0, 0},
        {0, 0, -1, false, 0, 0},                 {0, -1, 0, false, 0, 0},
        {0, INT_MAX, 2, false, 0, 0},            {7, 0, 0, false, 0, 0},
        {-1, 0, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "System Type " << c.nSystemType << ", DB Size Type " << c.nDbSizeType
                                        << ", row " << c.nRow);
        SetModel(c.nSystemType, c.nDbSizeType);
        int nCount = -7;
        uint32_t dwAddress = 0;
        uint32_t dwSize = 0;
        EXPECT_EQ(CDbFileHeader::GetBlockCount(c.nRow, nCount), c.bFound);
        EXPECT_EQ(CDbFileHeader::GetBlockAddress(c.nRow, dwAddress, 0), c.bFound);
        EXPECT_EQ(CDbFileHeader::GetBlockSize(c.nRow, dwSize, 0), c.bFound);
        if (c.bFound) {
            EXPECT_EQ(nCount, 1);
            EXPECT_EQ(dwAddress, c.dwAddress);
            EXPECT_EQ(dwSize, c.dwSize);
        } else {
            EXPECT_EQ(nCount, -7);  // out parameters untouched
        }
        // Every range has one block: the second and a negative one do not exist.
        EXPECT_FALSE(CDbFileHeader::GetBlockAddress(c.nRow, dwAddress, 1));
        EXPECT_FALSE(CDbFileHeader::GetBlockSize(c.nRow, dwSize, 1));
        EXPECT_FALSE(CDbFileHeader::GetBlockAddress(c.nRow, dwAddress, -1));
        EXPECT_FALSE(CDbFileHeader::GetBlockSize(c.nRow, dwSize, -1));
    }
}

// The whole range's block starts at the model's base address, so it lies right behind the header.
TEST_F(DbFileHeaderTest, WholeRangeBlocksStartRightBehindTheHeader) {
    const int anDbSizeTypes[] = {0, 1, 2, 3};
    for (int nSystemType = 0; nSystemType < kSystemTypeCount; ++nSystemType) {
        for (int nDbSizeType : anDbSizeTypes) {
            SetModel(nSystemType, nDbSizeType);
            CDbFileHeader header;
            uint32_t dwAddress = 0;
            if (!CDbFileHeader::GetBlockAddress(DBRANGE_WHOLE, dwAddress, 0)) {
                continue;
            }
            SCOPED_TRACE(testing::Message() << "System Type " << nSystemType << ", DB Size Type " << nDbSizeType);
            EXPECT_EQ(DB_HEADER_SIZE + dwAddress - header.m_dwBaseAddress, 176u);
        }
    }
}

}  // namespace
