// Small helpers the session fixtures share: a whole file as text, text as hex bytes (so that a
// failure message never shows a secret as letters), and tests on a list of status lines.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

std::string ReadText(const std::filesystem::path& path);
std::string Hex(const std::string& strText);

// The lines of a trace file's text, each without its "[hh:mm:ss.mmm]" stamp.
std::vector<std::string> TraceLineTexts(const std::string& strTrace);

bool ContainsLine(const std::vector<std::string>& lines, const std::string& strLine);
// Every expected line appears, in this order (other lines may stand between them).
bool ContainsLinesInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected);
