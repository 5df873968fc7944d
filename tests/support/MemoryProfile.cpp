#include "tests/support/MemoryProfile.h"

#include <algorithm>
#include <charconv>
#include <memory>

int CMemoryProfile::GetProfileInt(const std::string& section, const std::string& key, int nDefault) {
    std::lock_guard<std::mutex> guard(m_mutex);
    const auto found = m_values.find({section, key});
    if (found == m_values.end()) {
        return nDefault;
    }
    const std::string& strValue = found->second;
    int nValue = 0;
    const auto [end, error] = std::from_chars(strValue.data(), strValue.data() + strValue.size(), nValue);
    return error == std::errc() && end == strValue.data() + strValue.size() ? nValue : nDefault;
}

bool CMemoryProfile::WriteProfileInt(const std::string& section, const std::string& key, int nValue) {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_values[{section, key}] = std::to_string(nValue);
    return true;
}

std::string CMemoryProfile::GetProfileString(const std::string& section, const std::string& key,
                                             const std::string& strDefault) {
    std::lock_guard<std::mutex> guard(m_mutex);
    const auto found = m_values.find({section, key});
    return found == m_values.end() ? strDefault : found->second;
}

bool CMemoryProfile::WriteProfileString(const std::string& section, const std::string& key,
                                        const std::string& strValue) {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_values[{section, key}] = strValue;
    return true;
}

bool CMemoryProfile::Has(const std::string& section, const std::string& key) const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_values.count({section, key}) != 0;
}

bool CMemoryProfile::ContainsValue(const std::string& strText) const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return std::any_of(m_values.begin(), m_values.end(),
                       [&strText](const auto& entry) { return entry.second.find(strText) != std::string::npos; });
}

CScopedMemoryProfile::CScopedMemoryProfile() {
    auto profile = std::make_unique<CMemoryProfile>();
    m_pProfile = profile.get();
    SetProfile(std::move(profile));
}

CScopedMemoryProfile::~CScopedMemoryProfile() { SetProfile(nullptr); }
