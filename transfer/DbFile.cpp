#include "transfer/DbFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

CDbFile g_hDBFile;

CDbFile::~CDbFile() { Close(); }

bool CDbFile::Open(const std::string& strPath, Mode mode) {
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_fd >= 0) {
        ::close(m_fd);
    }
    const int nFlags = (mode == Mode::Read ? O_RDONLY : O_WRONLY) | O_CLOEXEC;
    m_fd = ::open(strPath.c_str(), nFlags);
    return m_fd >= 0;
}

void CDbFile::Close() {
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool CDbFile::IsOpen() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_fd >= 0;
}

int CDbFile::ReadAt(uint64_t dwOffset, uint8_t* pBuffer, int nCount) {
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_fd < 0 || nCount < 0) {
        return -1;
    }
    int nDone = 0;
    while (nDone < nCount) {
        const ssize_t nRead = ::pread(m_fd, pBuffer + nDone, static_cast<size_t>(nCount - nDone),
                                      static_cast<off_t>(dwOffset + static_cast<uint64_t>(nDone)));
        if (nRead < 0 && errno == EINTR) {
            continue;
        }
        if (nRead < 0) {
            return nDone > 0 ? nDone : -1;
        }
        if (nRead == 0) {
            break;
        }
        nDone += static_cast<int>(nRead);
    }
    return nDone;
}

int CDbFile::WriteAt(uint64_t dwOffset, const uint8_t* pBytes, int nCount) {
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_fd < 0 || nCount < 0) {
        return 0;
    }
    int nDone = 0;
    while (nDone < nCount) {
        const ssize_t nWritten = ::pwrite(m_fd, pBytes + nDone, static_cast<size_t>(nCount - nDone),
                                          static_cast<off_t>(dwOffset + static_cast<uint64_t>(nDone)));
        if (nWritten < 0 && errno == EINTR) {
            continue;
        }
        if (nWritten <= 0) {
            break;
        }
        nDone += static_cast<int>(nWritten);
    }
    return nDone;
}

bool CDbFile::SetTimes(std::time_t tTime) {
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_fd < 0) {
        return false;
    }
    const timespec times[2] = {{tTime, 0}, {tTime, 0}};
    return ::futimens(m_fd, times) == 0;
}
