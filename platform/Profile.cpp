#include "platform/Profile.h"

#include <wx/fileconf.h>
#include <wx/log.h>

#include <cstdlib>
#include <limits>
#include <mutex>

#include "platform/ToolTraits.h"

namespace {

// wxFileConfig keeps the whole file in memory; each write is flushed at once (through a temporary
// file that replaces the old one) so that the file on disk is always current. Sections are INI
// groups, keys their entries. The config always gets the full file name, also before the file
// exists: given none, it would make one up from the program's name (or, without a wx application,
// assert). Failures are return values: wx's own error messages are kept out of the log.
class CFileProfile final : public CProfile {
public:
    explicit CFileProfile(std::filesystem::path file) : m_file(std::move(file)) {
        wxLogNull noLog;
        m_config = std::make_unique<wxFileConfig>(wxEmptyString, wxEmptyString, wxString::FromUTF8(m_file.string()),
                                                  wxEmptyString, wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_RELATIVE_PATH);
        m_config->SetExpandEnvVars(false);
        m_config->SetUmask(0077);
    }

    ~CFileProfile() override {
        // Everything written has been flushed or reported already; a failed flush is not retried
        // (and logged) on the way out.
        m_config->DisableAutoSave();
    }

    int GetProfileInt(const std::string& section, const std::string& key, int nDefault) override {
        std::lock_guard<std::mutex> guard(m_mutex);
        long nValue = nDefault;
        // A value that is no number, or none that fits an int, reads as the default.
        if (!m_config->Read(EntryPath(section, key), &nValue) || nValue < std::numeric_limits<int>::min() ||
            nValue > std::numeric_limits<int>::max()) {
            return nDefault;
        }
        return static_cast<int>(nValue);
    }

    bool WriteProfileInt(const std::string& section, const std::string& key, int nValue) override {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_config->Write(EntryPath(section, key), static_cast<long>(nValue)) && SaveLocked();
    }

    std::string GetProfileString(const std::string& section, const std::string& key,
                                 const std::string& strDefault) override {
        std::lock_guard<std::mutex> guard(m_mutex);
        wxString value;
        if (!m_config->Read(EntryPath(section, key), &value)) {
            return strDefault;
        }
        return std::string(value.utf8_str());
    }

    bool WriteProfileString(const std::string& section, const std::string& key,
                            const std::string& strValue) override {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_config->Write(EntryPath(section, key), wxString::FromUTF8(strValue)) && SaveLocked();
    }

private:
    static wxString EntryPath(const std::string& section, const std::string& key) {
        return "/" + wxString::FromUTF8(section) + "/" + wxString::FromUTF8(key);
    }

    // The profile's folder is made on the first write, not before.
    bool SaveLocked() {
        const std::filesystem::path folder = m_file.parent_path();
        if (!folder.empty()) {
            std::error_code error;
            std::filesystem::create_directories(folder, error);
            if (error) {
                return false;
            }
        }
        wxLogNull noLog;
        return m_config->Flush();
    }

    const std::filesystem::path m_file;
    std::mutex m_mutex;
    std::unique_ptr<wxFileConfig> m_config;
};

std::mutex g_profileMutex;
std::unique_ptr<CProfile> g_pProfile;

}  // namespace

std::filesystem::path ConfigHomeDirectory() {
    const char* szXdg = std::getenv("XDG_CONFIG_HOME");
    if (szXdg != nullptr && szXdg[0] == '/') {
        return szXdg;
    }
    const char* szHome = std::getenv("HOME");
    return std::filesystem::path(szHome != nullptr ? szHome : ".") / ".config";
}

std::filesystem::path ProfileDirectory() { return ConfigHomeDirectory() / GetToolTraits().szRegistryKey; }

std::filesystem::path ProfileFilePath() {
    return ProfileDirectory() / (std::string(GetToolTraits().szAppTitle) + ".ini");
}

std::unique_ptr<CProfile> MakeFileProfile(const std::filesystem::path& file) {
    return std::make_unique<CFileProfile>(file);
}

CProfile& GetProfile() {
    std::lock_guard<std::mutex> guard(g_profileMutex);
    if (!g_pProfile) {
        g_pProfile = MakeFileProfile(ProfileFilePath());
    }
    return *g_pProfile;
}

void SetProfile(std::unique_ptr<CProfile> profile) {
    std::lock_guard<std::mutex> guard(g_profileMutex);
    g_pProfile = std::move(profile);
}
