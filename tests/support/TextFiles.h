// Small helpers the end-to-end fixtures share: a whole file as text, and text as hex bytes (so that a
// failure message never shows a secret as letters).
#pragma once

#include <filesystem>
#include <string>

std::string ReadText(const std::filesystem::path& path);
std::string Hex(const std::string& strText);
