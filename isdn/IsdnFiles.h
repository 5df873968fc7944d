// The two files of an ISDN session beside its protocol file: the base name they share and the
// packet log ("<base>.001"), a line of each block received and each acknowledgement sent.
#pragma once

#include <cstdio>
#include <string>

// "<work dir>/Trace/RemoteHHMMSS" (the folder Trace made when missing), or "RemoteHHMMSS" in the
// current directory when no start-up directory was noted.
std::string MakeIsdnTraceBase(const std::string& strWorkDir, int nHour, int nMinute, int nSecond);

extern FILE* g_pPacketLog;
// Creates "<base>.001" (binary, truncating); false when it cannot.
bool OpenPacketLog(const std::string& strBase);
// Closes the packet log when it is open.
void ClosePacketLog();

// Where the trace files go when no start-up directory was noted: "RemoteHHMMSS" in the tool's
// folder under the user's data directory ($XDG_DATA_HOME, else ~/.local/share), made when missing;
// the current directory when neither variable is set.
std::string MakeIsdnFallbackTraceBase(const std::string& strToolFolder, int nHour, int nMinute, int nSecond);
