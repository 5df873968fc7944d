#include "links/StatusLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>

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

// "[hh:mm:ss.mmm]" into szStamp (room for kStampLength characters); the milliseconds zero-padded
// or left-aligned in three places as the tool traits say.
constexpr size_t kStampLength = 14;
void BuildStamp(char* szStamp, int nHour, int nMinute, int nSecond, int nMillis) {
    const auto twoDigits = [](char* p, int n) {
        p[0] = static_cast<char>('0' + n / 10 % 10);
        p[1] = static_cast<char>('0' + n % 10);
    };
    szStamp[0] = '[';
    twoDigits(szStamp + 1, nHour);
    szStamp[3] = ':';
    twoDigits(szStamp + 4, nMinute);
    szStamp[6] = ':';
    twoDigits(szStamp + 7, nSecond);
    szStamp[9] = '.';
    char* pMillis = szStamp + 10;
    if (GetToolTraits().bTraceMillisZeroPadded) {
        pMillis[0] = static_cast<char>('0' + nMillis / 100 % 10);
        twoDigits(pMillis + 1, nMillis % 100);
    } else {
        // Left-aligned in three places, as "%-3d" writes it.
        const int nValue = nMillis % 1000;
        const int nDigits = nValue >= 100 ? 3 : nValue >= 10 ? 2 : 1;
        for (int n = 0, nDivisor = nDigits == 3 ? 100 : nDigits == 2 ? 10 : 1; n < 3; ++n, nDivisor /= 10) {
            pMillis[n] = n < nDigits ? static_cast<char>('0' + nValue / nDivisor % 10) : ' ';
        }
    }
    szStamp[13] = ']';
}

// The trace file's writer. The file stays open between lines; its name is built again only when
// the trace location or the tool changes, and whether it was removed meanwhile (then it is made
// again) is looked at no more than once a second.
//
// Outside a transfer every line is written at once. While a transfer runs (CTraceBuffering),
// lines are gathered and written together, for speed. They still reach the file in the order they
// were logged, and are written: before the transfer engine waits for input, when 16 KiB have
// gathered, when the transfer ends, before the process exits, and never later than 20 ms after
// they were logged (a flusher thread looks every 10 ms).
class CTraceWriter {
public:
    static constexpr size_t kGatherLimit = 16 * 1024;
    static constexpr std::chrono::milliseconds kLatestWrite{20};
    static constexpr std::chrono::seconds kRemovalCheck{1};

    ~CTraceWriter() {
        StopFlusher();
        std::lock_guard<std::mutex> guard(g_logMutex);
        WriteGatheredLocked();
        CloseLocked();
    }

    void AppendLocked(const std::string& strText) {
        const auto now = std::chrono::system_clock::now();
        const long long nMillisOfEpoch =
            std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
        const long long nSecondOfDay = nMillisOfEpoch / 1000 % 86400;  // UTC
        char szStamp[kStampLength];
        BuildStamp(szStamp, static_cast<int>(nSecondOfDay / 3600), static_cast<int>(nSecondOfDay / 60 % 60),
                   static_cast<int>(nSecondOfDay % 60), static_cast<int>(nMillisOfEpoch % 1000));
        m_strGathered.append(szStamp, kStampLength);
        m_strGathered.append(strText);
        m_strGathered.push_back('\n');
        if (m_nBuffering == 0 || m_strGathered.size() >= kGatherLimit) {
            WriteGatheredLocked();
        }
    }

    void WriteGatheredLocked() {
        if (m_strGathered.empty()) {
            return;
        }
        // Logging never fails a step: a file that cannot be opened means no trace.
        const int fd = DescriptorLocked();
        if (fd >= 0) {
            const ssize_t nWritten = ::write(fd, m_strGathered.data(), m_strGathered.size());
            static_cast<void>(nWritten);
        }
        m_strGathered.clear();
    }

    // The trace location changed: the next line opens the file of the new name.
    void LocationChangedLocked() {
        WriteGatheredLocked();
        CloseLocked();
        m_szPrefix = nullptr;
    }

    void StartBuffering() {
        std::lock_guard<std::mutex> guard(g_logMutex);
        if (m_nBuffering++ == 0) {
            m_bStopFlusher = false;
            m_flusher = std::thread([this] { RunFlusher(); });
        }
    }

    void StopBuffering() {
        bool bLast = false;
        {
            std::lock_guard<std::mutex> guard(g_logMutex);
            WriteGatheredLocked();
            bLast = --m_nBuffering == 0;
        }
        if (bLast) {
            StopFlusher();
        }
    }

private:
    // Looks every half of kLatestWrite and writes what it finds gathered. Lines do not wake it:
    // that would cost a wake-up for every few lines.
    void RunFlusher() {
        std::unique_lock<std::mutex> lock(g_logMutex);
        while (!m_bStopFlusher) {
            m_cvStop.wait_for(lock, kLatestWrite / 2);
            WriteGatheredLocked();
        }
    }

    void StopFlusher() {
        std::thread flusher;
        {
            std::lock_guard<std::mutex> guard(g_logMutex);
            if (m_nBuffering > 0 || !m_flusher.joinable()) {
                return;
            }
            m_bStopFlusher = true;
            m_cvStop.notify_one();
            flusher = std::move(m_flusher);
        }
        flusher.join();
    }

    int DescriptorLocked() {
        const char* szPrefix = GetToolTraits().szTracePrefix;
        const auto now = std::chrono::steady_clock::now();
        if (m_fd >= 0 && szPrefix != m_szPrefix) {
            CloseLocked();
        }
        if (m_fd >= 0 && now - m_tLastCheck >= kRemovalCheck) {
            m_tLastCheck = now;
            struct stat status {};
            if (::fstat(m_fd, &status) != 0 || status.st_nlink == 0) {
                CloseLocked();
            }
        }
        if (m_fd < 0) {
            m_szPrefix = szPrefix;
            m_fd = ::open(TraceFilePathLocked().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
            m_tLastCheck = now;
        }
        return m_fd;
    }

    void CloseLocked() {
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }

    int m_fd = -1;
    const char* m_szPrefix = nullptr;  // the tool's trace prefix the open file was named with
    std::chrono::steady_clock::time_point m_tLastCheck{};
    std::string m_strGathered;
    int m_nBuffering = 0;
    bool m_bStopFlusher = false;
    std::condition_variable m_cvStop;
    std::thread m_flusher;
};

CTraceWriter g_traceWriter;

void AppendTraceLineLocked(const std::string& strText) { g_traceWriter.AppendLocked(strText); }

}  // namespace

std::string FormatTraceLine(int nHour, int nMinute, int nSecond, int nMillis, const std::string& strText) {
    char szStamp[kStampLength];
    BuildStamp(szStamp, nHour, nMinute, nSecond, nMillis);
    return std::string(szStamp, kStampLength) + strText + "\n";
}

CTraceBuffering::CTraceBuffering() { g_traceWriter.StartBuffering(); }

CTraceBuffering::~CTraceBuffering() { g_traceWriter.StopBuffering(); }

void FlushTraceLines() {
    std::lock_guard<std::mutex> guard(g_logMutex);
    g_traceWriter.WriteGatheredLocked();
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
    g_traceWriter.LocationChangedLocked();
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
