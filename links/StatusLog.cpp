#include "links/StatusLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "links/JobState.h"
#include "platform/Format.h"
#include "platform/FrontEnd.h"
#include "platform/ToolTraits.h"

std::atomic<int> g_nLastBlockSize{0};

namespace {

std::mutex g_logMutex;  // guards everything below and orders the trace file's lines
char g_aszMonitorRing[kMonitorRingSlots][kMonitorLineMax + 1] = {};
int g_nMonitorIndex = 0;
std::string g_szWorkDir;
std::string g_szTraceStamp = "00000000";

std::filesystem::path TraceFilePathLocked() {
    const std::string strName = std::string(GetToolTraits().szTracePrefix) + g_szTraceStamp + ".txt";
    // An unknown start-up directory puts the trace in the current directory, never in "/".
    return g_szWorkDir.empty() ? std::filesystem::path(strName) : std::filesystem::path(g_szWorkDir) / strName;
}

// The trace file stays open between lines (every line is appended at once, so the file always holds
// what was logged); it is opened again when its name changes or the file was removed meanwhile.
class CTraceFile {
public:
    ~CTraceFile() { Close(); }

    int Descriptor(const std::filesystem::path& path) {
        struct stat status {};
        if (m_fd >= 0 && (path != m_path || ::fstat(m_fd, &status) != 0 || status.st_nlink == 0)) {
            Close();
        }
        if (m_fd < 0) {
            m_fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
            m_path = path;
        }
        return m_fd;
    }

private:
    void Close() {
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }

    int m_fd = -1;
    std::filesystem::path m_path;
};

CTraceFile g_traceFile;

void AppendTraceLineLocked(const std::string& strText) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    const std::string strLine =
        FormatTraceLine(utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis), strText);

    // Logging never fails a step: a file that cannot be opened means no trace.
    const int fd = g_traceFile.Descriptor(TraceFilePathLocked());
    if (fd < 0) {
        return;
    }
    const ssize_t nWritten = ::write(fd, strLine.data(), strLine.size());
    static_cast<void>(nWritten);
}

}  // namespace

std::string FormatTraceLine(int nHour, int nMinute, int nSecond, int nMillis, const std::string& strText) {
    const char* format = GetToolTraits().bTraceMillisZeroPadded ? "[%02d:%02d:%02d.%03d]" : "[%02d:%02d:%02d.%-3d]";
    return FormatText(format, nHour, nMinute, nSecond, nMillis) + strText + "\n";
}

std::string MakeTraceStamp(int nMonth, int nDay, int nHour, int nMinute) {
    return FormatText("%02d%02d%02d%02d", nMonth, nDay, nHour, nMinute);
}

void NoteStartupDirAndStamp() {
    std::string strWorkDir;
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    if (!error) {
        strWorkDir = current.string();
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    SetTraceLocation(strWorkDir, MakeTraceStamp(local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min));
}

void SetTraceLocation(const std::string& strWorkDir, const std::string& strStamp) {
    std::lock_guard<std::mutex> guard(g_logMutex);
    g_szWorkDir = strWorkDir;
    g_szTraceStamp = strStamp;
}

TraceLocation GetTraceLocation() {
    std::lock_guard<std::mutex> guard(g_logMutex);
    return TraceLocation{g_szWorkDir, g_szTraceStamp};
}

std::filesystem::path TraceFilePath() {
    std::lock_guard<std::mutex> guard(g_logMutex);
    return TraceFilePathLocked();
}

void MonitorPrint(const std::string& strText) {
    {
        std::lock_guard<std::mutex> guard(g_logMutex);
        g_nMonitorIndex = (g_nMonitorIndex + 1) % kMonitorRingSlots;
        const size_t nCopied = std::min(strText.size(), static_cast<size_t>(kMonitorLineMax));
        strText.copy(g_aszMonitorRing[g_nMonitorIndex], nCopied);
        g_aszMonitorRing[g_nMonitorIndex][nCopied] = '\0';
        // Posted under the lock so that the front end gets the lines in ring order.
        GetFrontEnd().Notify(FrontEndNotification(NotificationKind::MonitorLine, strText));
        AppendTraceLineLocked(strText);
    }
}

void MonitorPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string strText = FormatTextV(format, args);
    va_end(args);
    MonitorPrint(strText);
}

void WriteTraceLine(const std::string& strText) {
    std::lock_guard<std::mutex> guard(g_logMutex);
    AppendTraceLineLocked(strText);
}

void WriteTraceLinef(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string strText = FormatTextV(format, args);
    va_end(args);
    WriteTraceLine(strText);
}

int GetMonitorIndex() {
    std::lock_guard<std::mutex> guard(g_logMutex);
    return g_nMonitorIndex;
}

std::string GetMonitorRingLine(int nSlot) {
    if (nSlot < 0 || nSlot >= kMonitorRingSlots) {
        return std::string();
    }
    std::lock_guard<std::mutex> guard(g_logMutex);
    return g_aszMonitorRing[nSlot];
}

void ResetMonitorIndex() {
    std::lock_guard<std::mutex> guard(g_logMutex);
    g_nMonitorIndex = 0;
}

void SetStatusText(const std::string& strText) { g_strStatus.Set(strText); }

void SetRetryCount(int nCount) { g_nRetryCount.store(nCount); }

uint32_t AddTransferredBytes() {
    const uint32_t dwAdded = static_cast<uint32_t>(g_nLastBlockSize.load());
    g_dwCurrentBytes.fetch_add(dwAdded);
    return dwAdded;
}
