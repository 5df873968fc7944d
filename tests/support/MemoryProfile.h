// A profile held in memory, for tests that need settings without a file. Values are kept as text,
// as the file profile keeps them: an integer read of a value that is no number gives the default.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/Profile.h"

class CMemoryProfile final : public CProfile {
public:
    int GetProfileInt(const std::string& section, const std::string& key, int nDefault) override;
    bool WriteProfileInt(const std::string& section, const std::string& key, int nValue) override;
    std::string GetProfileString(const std::string& section, const std::string& key,
                                 const std::string& strDefault) override;
    bool WriteProfileString(const std::string& section, const std::string& key, const std::string& strValue) override;

    // Whether the key has been written (a test's view of which keys a job stored).
    bool Has(const std::string& section, const std::string& key) const;
    // Whether any value holds the text (a test's check that a secret was never stored).
    bool ContainsValue(const std::string& strText) const;

private:
    mutable std::mutex m_mutex;
    std::map<std::pair<std::string, std::string>, std::string> m_values;
};

// Installs a fresh memory profile as the process profile for the scope's lifetime; afterwards the
// process profile is the file profile again (reopened on its next use).
class CScopedMemoryProfile {
public:
    CScopedMemoryProfile();
    ~CScopedMemoryProfile();
    CScopedMemoryProfile(const CScopedMemoryProfile&) = delete;
    CScopedMemoryProfile& operator=(const CScopedMemoryProfile&) = delete;

    CMemoryProfile& Profile() { return *m_pProfile; }

private:
    CMemoryProfile* m_pProfile;  // owned by the process profile slot
};
