// g_hDBFile: the database file of the running transfer, shared by the transfer engine and the
// ISDN session. Opened for one block's transfer and closed at its end. Reads and writes name their
// offset, and every operation takes the file's lock, so a close from one thread never lands in the
// middle of another thread's read or write, and a closed file is never written through a stale
// descriptor.
#pragma once

#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>

class CDbFile {
public:
    enum class Mode { Read, Write };

    CDbFile() = default;
    ~CDbFile();
    CDbFile(const CDbFile&) = delete;
    CDbFile& operator=(const CDbFile&) = delete;

    // Read: an existing file, read-only. Write: an existing file, for writing, not truncated.
    bool Open(const std::string& strPath, Mode mode);
    void Close();
    // Stands for the flag that tells whether the handle holds an open file.
    bool IsOpen() const;

    // Reads up to nCount bytes at dwOffset; the count read, 0 at the end, -1 on failure.
    int ReadAt(uint64_t dwOffset, uint8_t* pBuffer, int nCount);
    // Writes nCount bytes at dwOffset; the count written (less than nCount on failure).
    int WriteAt(uint64_t dwOffset, const uint8_t* pBytes, int nCount);
    // Sets the access and modification times of the open file.
    bool SetTimes(std::time_t tTime);

private:
    mutable std::mutex m_mutex;
    int m_fd = -1;
};

extern CDbFile g_hDBFile;
