#include "fuzz/FuzzSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

#include "links/StatusLog.h"
#include "platform/Clock.h"
#include "platform/Profile.h"
#include "platform/ProfileKeys.h"

namespace {

class CFuzzProfile final : public CProfile {
public:
    int GetProfileInt(const std::string& section, const std::string& key, int nDefault) override {
        std::lock_guard<std::mutex> guard(m_mutex);
        const auto it = m_ints.find(section + "/" + key);
        return it == m_ints.end() ? nDefault : it->second;
    }
    bool WriteProfileInt(const std::string& section, const std::string& key, int nValue) override {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_ints[section + "/" + key] = nValue;
        return true;
    }
    std::string GetProfileString(const std::string& section, const std::string& key,
                                 const std::string& strDefault) override {
        std::lock_guard<std::mutex> guard(m_mutex);
        const auto it = m_strings.find(section + "/" + key);
        return it == m_strings.end() ? strDefault : it->second;
    }
    bool WriteProfileString(const std::string& section, const std::string& key, const std::string& strValue) override {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_strings[section + "/" + key] = strValue;
        return true;
    }

private:
    std::mutex m_mutex;
    std::map<std::string, int> m_ints;
    std::map<std::string, std::string> m_strings;
};

std::filesystem::path MakeScratchDir() {
    const std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
    std::filesystem::path dir = base / ("tkx-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

void RemoveScratchDir() {
    std::error_code error;
    std::filesystem::remove_all(FuzzScratchDir(), error);
}

}  // namespace

void FuzzCheckFailed(const char* szCondition, const char* szFile, int nLine) {
    std::fprintf(stderr, "%s:%d: broken promise: %s\n", szFile, nLine, szCondition);
    std::abort();
}

void FuzzSetUp() {
    static const bool bDone = [] {
        static ManualClock clock(true);
        SetClock(&clock);
        SetProfile(std::make_unique<CFuzzProfile>());
        // The trace file is /dev/null: written like any trace, kept open, never growing.
        SetTraceLocation(FuzzScratchDir().string(), "00000000");
        std::filesystem::create_symlink("/dev/null", TraceFilePath());
        // The settings folder (where the access word is kept) lies in the scratch folder.
        setenv("XDG_CONFIG_HOME", FuzzScratchDir().c_str(), 1);
        std::filesystem::create_directories(ProfileDirectory());
        std::atexit(RemoveScratchDir);
        return true;
    }();
    static_cast<void>(bDone);
}

const std::filesystem::path& FuzzScratchDir() {
    static const std::filesystem::path dir = MakeScratchDir();
    return dir;
}

void FuzzWriteFile(const std::filesystem::path& path, const uint8_t* pBytes, size_t nCount) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    FUZZ_CHECK(fd >= 0);
    FUZZ_CHECK(nCount == 0 || ::write(fd, pBytes, nCount) == static_cast<ssize_t>(nCount));
    FUZZ_CHECK(::close(fd) == 0);
}

std::vector<uint8_t> CFuzzInput::TakeBytes(size_t nCount) {
    const size_t nTaken = std::min(nCount, m_nSize - m_nAt);
    std::vector<uint8_t> bytes(m_pData + m_nAt, m_pData + m_nAt + nTaken);
    m_nAt += nTaken;
    return bytes;
}

CPieceSource::CPieceSource(std::vector<uint8_t> bytes, uint8_t byPattern)
    : m_bytes(std::move(bytes)), m_byPattern(byPattern) {}

size_t CPieceSource::PieceSize() {
    // Pattern 0: everything at once; otherwise sizes 1 to 64 that change from piece to piece.
    if (m_byPattern == 0) {
        return m_bytes.size();
    }
    const unsigned nSize = (m_byPattern * (m_nPiece + 1) + (m_nPiece >> 1)) % 64 + 1;
    ++m_nPiece;
    return nSize;
}

int CPieceSource::Next(uint8_t* pBuffer, int nMax) {
    if (Empty() || nMax <= 0) {
        return 0;
    }
    if (m_nAt >= m_nPieceEnd) {
        m_nPieceEnd = m_nAt + PieceSize();
    }
    const size_t nCount = std::min({m_nPieceEnd - m_nAt, m_bytes.size() - m_nAt, static_cast<size_t>(nMax)});
    std::copy_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_nAt), nCount, pBuffer);
    m_nAt += nCount;
    return static_cast<int>(nCount);
}

void CPieceSource::DropCurrentPiece() { m_nAt = std::min(std::max(m_nAt, m_nPieceEnd), m_bytes.size()); }
