// The access word: six lower-case letters that answer the system's "PASSWORD: " prompt on the
// serial, modem and USB links. It is a setting of its own, kept in the file "access-word" beside the
// profile and readable by its owner only, since it must be sent as it is. It never reaches a log line,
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
// Stores a valid word (mode 0600, the folder made when missing); false when invalid or not written.
bool StoreAccessWord(const std::string& strWord);
