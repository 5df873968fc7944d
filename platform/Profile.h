// The tool's settings profile: integer and string values by section and key, each read with the
// default of its reading site. Stands in for the registry profile of the original platform; the
// file is <XDG config folder>/<registry key>/<application title>.ini (platform/ToolTraits.h).
// The profile is shared by the GUI and the session threads: every call takes the profile's lock.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

class CProfile {
public:
    virtual ~CProfile() = default;

    virtual int GetProfileInt(const std::string& section, const std::string& key, int nDefault) = 0;
    virtual bool WriteProfileInt(const std::string& section, const std::string& key, int nValue) = 0;
    virtual std::string GetProfileString(const std::string& section, const std::string& key,
                                         const std::string& strDefault) = 0;
    virtual bool WriteProfileString(const std::string& section, const std::string& key,
                                    const std::string& strValue) = 0;
};

// The XDG config folder: $XDG_CONFIG_HOME, else $HOME/.config.
std::filesystem::path ConfigHomeDirectory();
// <XDG config folder>/<registry key>: the folder of the running tool's profile (and its side files).
std::filesystem::path ProfileDirectory();
// <ProfileDirectory()>/<application title>.ini
std::filesystem::path ProfileFilePath();

// A profile kept in an INI file (wxFileConfig). Its folder is made on the first write.
std::unique_ptr<CProfile> MakeFileProfile(const std::filesystem::path& file);

// The process profile: the file at ProfileFilePath(), opened on first use, unless a test installed
// another with SetProfile.
CProfile& GetProfile();
// Installs profile as the process profile (nullptr: back to the file profile, reopened on next use).
// Only while no other thread uses the profile: the one replaced is destroyed. A program calls
// SetProfile(nullptr) before its wx clean-up, so that the file profile goes while wx still runs.
void SetProfile(std::unique_ptr<CProfile> profile);
