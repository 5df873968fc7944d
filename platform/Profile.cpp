#include "platform/Profile.h"

#include <wx/fileconf.h>
#include <wx/wfstream.h>

#include <cstdlib>
#include <mutex>

#include "platform/ToolTraits.h"

namespace {

// wxFileConfig keeps the whole file in memory; each write is flushed at once so that the file on
// disk is always current. Sections are INI groups, keys their entries.
class CFileProfile final : public CProfile {
public:
    explicit CFileProfile(std::filesystem::path file) : m_file(std::move(file)) {
        std::error_code error;
        const bool bExists = std::filesystem::exists(m_file, error);
        m_config = std::make_unique<wxFileConfig>(wxEmptyString, wxEmptyString,
                                                  bExists ? wxString::FromUTF8(m_file.string()) : wxString(),
                                                  wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
        m_config->SetExpandEnvVars(false);
        m_config->SetUmask(0077);
    }

    int GetProfileInt(const std::string& section, const std::string& key, int nDefault) override {
        std::lock_guard<std::mutex> guard(m_mutex);
        long nValue = nDefault;
        m_config->Read(EntryPath(section, key), &nValue, static_cast<long>(nDefault));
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

    bool SaveLocked() {
        std::error_code error;
        std::filesystem::create_directories(m_file.parent_path(), error);
        if (error) {
            return false;
        }
        wxFileOutputStream stream(wxString::FromUTF8(m_file.string()));
        return stream.IsOk() && m_config->Save(stream) && stream.Close();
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
