// The database file (".usr"): a 176-byte header followed by an image of the system's database
// memory, the block at address A lying at file offset DB_HEADER_SIZE + A - base address.
// CDbFileHeader writes a fresh header before a download, checks a file's header before an upload,
// reads and changes Flag1 (the ranges the file holds), and knows each model's database layout and
// the blocks of each database range. Header fields are big-endian.
#pragma once

#include <cstdint>
#include <string>

// One field of the header: its offset and length in bytes.
struct DbHeaderField {
    int nOffset;
    int nLength;
};

struct DbHeaderLayout {
    DbHeaderField product;      // product text, NUL-padded
    DbHeaderField version;      // the system's software version text, NUL-padded
    DbHeaderField magic;        // DB_HEADER_MAGIC
    DbHeaderField baseAddress;  // database base address of the model
    DbHeaderField size;         // maximum database size of the model
    DbHeaderField reserved;     // Flag1, Flag2 and zeros
    int nHeaderSize;
    DbHeaderField flag1;  // the ranges the file holds (FLAG1 bits, links/Numbering.h)
    DbHeaderField flag2;  // always 0
};

inline constexpr DbHeaderLayout kDbHeaderLayout{
    {0, 16}, {16, 16}, {32, 4}, {36, 4}, {40, 4}, {44, 132}, 176, {44, 1}, {45, 1},
};
inline constexpr int DB_HEADER_SIZE = kDbHeaderLayout.nHeaderSize;
inline constexpr uint8_t DB_HEADER_MAGIC[4] = {0xDE, 0xAD, 0xC0, 0xDE};
// The product text a download writes into a new header.
inline constexpr const char* kDbProductText = "KVRUD-C.8Bb";

// Last error of a CDbFileHeader (GetError).
enum : int {
    DBH_ERR_NONE = 0,
    DBH_ERR_OPEN = 1,   // opening or creating the file failed
    DBH_ERR_IO = 2,     // a seek, read, write or close failed or fell short
    DBH_ERR_SHORT = 3,  // the file is shorter than the field
    DBH_ERR_MAGIC = 4,  // the magic differs
};

class CDbFileHeader {
public:
    // Both constructors take the model's layout from the profile's "System Type" and
    // "DB Size Type" as they stand now.
    CDbFileHeader();
    explicit CDbFileHeader(std::string strFileName);
    virtual ~CDbFileHeader();

    // Writes a new header as the whole file (an existing file is cut). Refused without a file name
    // or when the model has no layout (a System Type outside 0 to 6, or a DB Size Type the model
    // has no size for).
    bool MakeHeader(const std::string& strProduct, const std::string& strVersion,
                    uint32_t dwBaseAddress, uint32_t dwSize);
    // Clears the last error, then CheckMagic.
    bool IsValidHeader();
    // The file is long enough and holds DB_HEADER_MAGIC at the magic's offset.
    bool CheckMagic();
    bool ReadFlag1(uint8_t& byFlag1);
    // OR the bits into Flag1 / clear them from it.
    bool SetFlag1(uint8_t byBits);
    bool ResetFlag1(uint8_t byBits);
    int GetError() const { return m_nError; }

    // The blocks of a database range ("DBRange" row 0 whole, 1 LCR, 2 SPD) for the model in the
    // profile now: the entry at row + "DB Size Type" of the System Type's table. FALSE for a row
    // outside 0 to 2, a System Type outside 0 to 6, an index with no entry or a block beyond it.
    static bool GetBlockCount(int nRow, int& nCount);
    static bool GetBlockAddress(int nRow, uint32_t& dwAddress, int nBlock);
    static bool GetBlockSize(int nRow, uint32_t& dwSize, int nBlock);

    // The model's layout (0 when it has none), for the header a download makes and the file offset
    // of each block.
    uint32_t m_dwMaxDBSize = 0;
    uint32_t m_dwBaseAddress = 0;

private:
    bool WriteFlag1(uint8_t byFlag1);

    std::string m_strFileName;
    bool m_bHasLayout = false;
    int m_nError = DBH_ERR_NONE;
};
