#include "sim/SimImage.h"

#include <algorithm>
#include <fstream>

std::vector<uint8_t> SimPseudoRandomBytes(size_t nSize, uint32_t dwSeed) {
    // xorshift32; a zero state would stay zero.
    uint32_t dwState = dwSeed ? dwSeed : 0x9E3779B9u;
    std::vector<uint8_t> abBytes(nSize);
    for (uint8_t& byte : abBytes) {
        dwState ^= dwState << 13;
        dwState ^= dwState >> 17;
        dwState ^= dwState << 5;
        byte = static_cast<uint8_t>(dwState >> 24);
    }
    return abBytes;
}

void CSimImage::Generate(const SimModel& model, uint32_t dwSeed) {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_dwBaseAddress = model.dwBaseAddress;
    m_abBytes = SimPseudoRandomBytes(model.dwImageSize, dwSeed);
}

bool CSimImage::Load(const SimModel& model, const std::string& strFile, std::string& strError) {
    std::ifstream file(strFile, std::ios::binary);
    if (!file) {
        strError = "cannot open the image file " + strFile;
        return false;
    }
    // Read one byte more than fits, to tell a file that is too long.
    std::vector<uint8_t> abBytes(static_cast<size_t>(model.dwImageSize) + 1);
    file.read(reinterpret_cast<char*>(abBytes.data()), static_cast<std::streamsize>(abBytes.size()));
    if (file.bad()) {
        strError = "cannot read the image file " + strFile;
        return false;
    }
    const auto nRead = static_cast<size_t>(file.gcount());
    if (nRead > model.dwImageSize) {
        strError = "the image file is larger than the model's database (" + std::to_string(model.dwImageSize) + " bytes)";
        return false;
    }
    abBytes.resize(nRead);
    abBytes.resize(model.dwImageSize, 0xFF);
    std::lock_guard<std::mutex> guard(m_mutex);
    m_dwBaseAddress = model.dwBaseAddress;
    m_abBytes = std::move(abBytes);
    return true;
}

uint32_t CSimImage::BaseAddress() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_dwBaseAddress;
}

size_t CSimImage::Size() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_abBytes.size();
}

bool CSimImage::ContainsLocked(uint32_t dwAddress, uint64_t qwSize) const {
    return qwSize > 0 && dwAddress >= m_dwBaseAddress &&
           static_cast<uint64_t>(dwAddress - m_dwBaseAddress) + qwSize <= m_abBytes.size();
}

bool CSimImage::Contains(uint32_t dwAddress, uint32_t dwSize) const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return ContainsLocked(dwAddress, dwSize);
}

std::vector<uint8_t> CSimImage::Read(uint32_t dwAddress, uint32_t dwSize) const {
    std::lock_guard<std::mutex> guard(m_mutex);
    if (!ContainsLocked(dwAddress, dwSize)) {
        return {};
    }
    const auto itBegin = m_abBytes.begin() + (dwAddress - m_dwBaseAddress);
    return {itBegin, itBegin + dwSize};
}

bool CSimImage::Write(uint32_t dwAddress, std::span<const uint8_t> abBytes) {
    std::lock_guard<std::mutex> guard(m_mutex);
    if (!ContainsLocked(dwAddress, abBytes.size())) {
        return false;
    }
    std::copy(abBytes.begin(), abBytes.end(), m_abBytes.begin() + (dwAddress - m_dwBaseAddress));
    return true;
}

std::vector<uint8_t> CSimImage::Snapshot() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_abBytes;
}
