// What the negotiation concludes from the system's version text: whether the connected system is
// the model the user selected, whether an upload's file fits the system, and the two layout values
// it writes to the profile. The checks are tables of the exact texts the user is shown.
//
// Characters of a version text are counted from 0: character 2 and 3 name the model and its
// edition, character 6 the database size. A position beyond the end of a text matches nothing.
#pragma once

#include <optional>
#include <string>

#include "links/Model.h"

// The model check: nullopt when the version text is one of the model's systems (no model, from a
// System Type outside 0 to 6, is not checked), else the message box text.
std::optional<std::string> CheckSystemModel(std::optional<Model> model, const std::string& strVersion);

// The file check of an upload, with the file's version text (the 16 bytes at offset 16 of the
// file, NUL-padded) and the system's: nullopt when the file may go, else the text of the first
// check that failed.
std::optional<std::string> CheckUploadFile(int nSystemType, const std::string& strFileVersion,
                                           const std::string& strSystemVersion);

// The version text a database file holds for the upload check: the 16 bytes at offset 16, up to
// the first NUL. False when the file cannot be opened or read that far.
bool ReadDbFileVersionText(const std::string& strPath, std::string& strText);

// "Version Type" of a TKX-500 text (character 2 '9'): character 3 '0' gives 0, '1' gives 1; any
// other text gives nullopt and nothing is written.
std::optional<int> VersionTypeOf(const std::string& strVersion);

// "DB Size Type" of the serial, modem and USB links: 0 when character 6 is '1', '2', 'A' or 'B',
// else 1. The System Type is not looked at.
int SerialDbSizeType(const std::string& strVersion, int nSystemType);
// "DB Size Type" of the TCP link: 0 for '1', '2', 'A', 'B' at character 6; for '3' or 'C' there,
// 2 when character 8 is '7', '8' or '9', else 3 for a TKX-900 (System Type 0) Hotel text
// (character 2 '8'), else 1; 0 for any other character 6.
int TcpDbSizeType(const std::string& strVersion, int nSystemType);
