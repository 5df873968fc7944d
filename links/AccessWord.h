// The access word: six lower-case letters that answer the system's "PASSWORD: " prompt on the
// serial, modem and USB links. It is a setting of its own, kept in the file "access-word" beside the
// database tool's profile (both tools read the one file) and readable by its owner only, since it must be sent as it is. It never reaches a log line,
// a dump or the profile.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

inline constexpr size_t kAccessWordLength = 6;

bool IsValidAccessWord(const std::string& strWord);
std::filesystem::path AccessWordFilePath();
// The stored word, when the file holds a valid one (a trailing line end is allowed).
std::optional<std::string> LoadAccessWord();
// The access word for a job that needs one; without a valid one the job cannot reach the system,
// and the status line says which file must hold it.
std::optional<std::string> LoadJobAccessWord();
// Stores a valid word (mode 0600, the folder made when missing); false when invalid or not written.
bool StoreAccessWord(const std::string& strWord);
