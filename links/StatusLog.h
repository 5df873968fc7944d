// Status lines and the trace file.
//
// A status line (MonitorPrint) goes three ways: into the next slot of a ring of the last 20 lines,
// to the front end (the monitor window), and as a time-stamped line into the run's trace file.
// Detail lines (dumps, socket and thread events) go to the trace file alone (WriteTraceLine).
// One lock keeps slot, copy and file line of each call together, whatever thread logs. The front
// end's Notify is called under that lock (so lines reach it in ring order) and must not log.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

inline constexpr int kMonitorRingSlots = 20;
inline constexpr int kMonitorLineMax = 255;  // a slot holds at most this many characters

void MonitorPrint(const std::string& strText);
void MonitorPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void WriteTraceLine(const std::string& strText);
void WriteTraceLinef(const char* format, ...) __attribute__((format(printf, 1, 2)));

// While one of these lives (a file transfer holds one), trace lines are gathered and written in
// larger pieces; when the last one goes, what was gathered is written. Any thread.
class CTraceBuffering {
public:
    CTraceBuffering();
    ~CTraceBuffering();
    CTraceBuffering(const CTraceBuffering&) = delete;
    CTraceBuffering& operator=(const CTraceBuffering&) = delete;
};
// Writes the gathered trace lines now (the transfer engine does so before it waits for input).
void FlushTraceLines();

// The ring: the slot written last (0 to 19; the first line of a run goes into slot 1) and a copy of
// one slot's text.
int GetMonitorIndex();
std::string GetMonitorRingLine(int nSlot);
// Sets the ring's index back to 0 (the ISDN session does so when it starts).
void ResetMonitorIndex();

// The trace file of the run: "<start-up dir>/<prefix><stamp>.txt" (prefix from the tool traits,
// stamp "MMDDhhmm" of the local start time). Notes the current directory and the local time once,
// at start-up; when the directory cannot be read, the trace goes to the current directory.
void NoteStartupDirAndStamp();
// The start-up directory ("" when unknown) and the stamp that name the trace file.
struct TraceLocation {
    std::string strWorkDir;
    std::string strStamp;
};
TraceLocation GetTraceLocation();
// For tests: sets both.
void SetTraceLocation(const std::string& strWorkDir, const std::string& strStamp);
std::filesystem::path TraceFilePath();
// "MMDDhhmm" of a local time.
std::string MakeTraceStamp(int nMonth, int nDay, int nHour, int nMinute);
// One trace line as written: "[hh:mm:ss.mmm]text\n" (milliseconds padded as the tool traits say).
std::string FormatTraceLine(int nHour, int nMinute, int nSecond, int nMillis, const std::string& strText);

// Progress setters read by the progress dialog's timer.
void SetStatusText(const std::string& strText);
void SetRetryCount(int nCount);
extern std::atomic<int> g_nLastBlockSize;  // size of the last ISDN data packet
uint32_t AddTransferredBytes();            // g_dwCurrentBytes += g_nLastBlockSize; returns the size added
