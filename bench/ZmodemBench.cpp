// Our ZMODEM sender and receiver against lrzsz's, side by side over the same pty pairs, on the same
// 8 MiB random file: our sender to rz against sz to rz, and our receiver from sz -e against rz from
// sz -e. Each direction runs several times, ours and lrzsz's in turn; the bench prints the medians
// of wall and CPU time of the sending (receiving) side and of our ratio to lrzsz per pair, the part
// of our CPU time that the serial watch thread ran, the time our sender spent waiting for the ZACK
// of a ZCRCQ (the TKX-900 pacing's waits) and its wall time without them. For measurement only,
// our sender also runs without that pacing (no ZCRCQ, no ZACK waits) beside sz. Where valgrind is
// installed it also counts instructions per payload byte of both sides under callgrind (on a
// smaller file: the count does not depend on the machine's load). The relay between the two pty
// pairs runs in a process of its own, so that its work is counted with neither side.
// Run by hand: zmodem_bench [MiB [runs]]
//   zmodem_bench --short      1 MiB, one run of each pair, no instruction counts: a check that the
//                             bench still works (every run ends well, the bytes arrive), not a measurement
//   TKX_BENCH_NO_TRACE=1      our side writes no trace file (shows what the trace lines cost)
//   TKX_BENCH_ONLY=send|receive  runs our side alone (for a profiler)
//   TKX_BENCH_ONLY=rz         runs sz -e to rz alone, rz under TKX_BENCH_PEER_PREFIX if set
//                             (a command and its words, such as "strace -c -o rz.txt")
//   TKX_BENCH_CALLGRIND_MIB=n  the file size of the instruction counts (default 1; 0: none)
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "links/JobState.h"
#include "links/Numbering.h"
#include "links/SerialWatchThread.h"
#include "links/StatusLog.h"
#include "platform/ProfileKeys.h"
#include "platform/SerialPort.h"
#include "tests/support/LrzszPeer.h"
#include "tests/support/PtyPair.h"
#include "transfer/FileTransfer.h"
#include "transfer/SenderPacing.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define BENCH_COUNT_START() CALLGRIND_START_INSTRUMENTATION
#define BENCH_COUNT_STOP() CALLGRIND_STOP_INSTRUMENTATION
#else
#define BENCH_COUNT_START()
#define BENCH_COUNT_STOP()
#endif

namespace {

struct Figures {
    double dWallSeconds = 0;
    double dCpuSeconds = 0;
    double dZackWaitSeconds = 0;  // our sender: waits for the ZACK of a ZCRCQ
    double dWatchCpuSeconds = 0;  // ours: the serial watch thread's part of dCpuSeconds
    long nContextSwitches = 0;
    bool bOk = false;
};

// Milliseconds of the day of a trace line's "[hh:mm:ss.mmm]" stamp; -1 for a line without one.
long StampMillis(const std::string& strLine) {
    int nHour = 0, nMinute = 0, nSecond = 0, nMillis = 0;
    if (std::sscanf(strLine.c_str(), "[%2d:%2d:%2d.%3d]", &nHour, &nMinute, &nSecond, &nMillis) != 4) {
        return -1;
    }
    return ((nHour * 60L + nMinute) * 60 + nSecond) * 1000 + nMillis;
}

// The sender's ZACK waits, from its trace: each runs from the line of a ZCRCQ sub-packet to the
// line of the ZACK that answers it.
double ZackWaitSeconds(const std::filesystem::path& trace) {
    std::ifstream file(trace);
    long nSentAt = -1;
    long nTotalMillis = 0;
    for (std::string strLine; std::getline(file, strLine);) {
        const long nAt = StampMillis(strLine);
        if (nAt < 0) {
            continue;
        }
        if (strLine.find("(ZCRCQ) : ") != std::string::npos) {
            nSentAt = nAt;
        } else if (strLine.find(" ZACK Received :") != std::string::npos && nSentAt >= 0) {
            nTotalMillis += (nAt - nSentAt + 86400000L) % 86400000L;
            nSentAt = -1;
        }
    }
    return static_cast<double>(nTotalMillis) / 1000.0;
}

// The instruction count callgrind wrote ("totals:" or "summary:"); 0 when there is none.
double CallgrindTotal(const std::filesystem::path& out) {
    std::ifstream file(out);
    double dTotal = 0;
    for (std::string strLine; std::getline(file, strLine);) {
        if (strLine.rfind("totals:", 0) == 0 || strLine.rfind("summary:", 0) == 0) {
            dTotal = std::atof(strLine.c_str() + strLine.find(':') + 1);
        }
    }
    return dTotal;
}

double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const size_t nMiddle = values.size() / 2;
    return values.size() % 2 == 1 ? values[nMiddle] : (values[nMiddle - 1] + values[nMiddle]) / 2;
}

long SelfContextSwitches() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

double SelfCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU time a thread of this process has run so far, from the kernel's schedstat (0 when unknown).
double ThreadCpuSeconds(unsigned long dwThreadId) {
    std::ifstream file("/proc/self/task/" + std::to_string(dwThreadId) + "/schedstat");
    double dNanoseconds = 0;
    file >> dNanoseconds;
    return dNanoseconds / 1e9;
}

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::vector<char> ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class CBench {
public:
    bool Setup(size_t nBytes) {
        m_dir = std::filesystem::temp_directory_path() / ("tkx-zmodem-bench-" + std::to_string(getpid()));
        std::filesystem::remove_all(m_dir);
        for (const char* szSub : {"ours", "lrzsz-a", "lrzsz-b"}) {
            std::filesystem::create_directories(m_dir / szSub);
        }
        std::vector<char> data(nBytes);
        std::mt19937 random(12345);
        for (char& c : data) {
            c = static_cast<char>(random());
        }
        m_data = data;
        std::ofstream(m_dir / "ours" / "bench.usr", std::ios::binary).write(data.data(), static_cast<long>(data.size()));
        std::ofstream(m_dir / "lrzsz-a" / "bench.usr", std::ios::binary).write(data.data(), static_cast<long>(data.size()));
        std::ofstream(m_dir / "lrzsz-b" / "bench.usr", std::ios::binary).write(data.data(), static_cast<long>(data.size()));

        if (!m_link.OpenWithoutRelay()) {
            return false;
        }
        m_relayPid = fork();
        if (m_relayPid == 0) {
            prctl(PR_SET_NAME, "pty-relay");
            m_link.RunRelayForever();
        }
        m_bNoTrace = std::getenv("TKX_BENCH_NO_TRACE") != nullptr;
        SetTraceLocation(TraceFolder(), "setup");
        WriteProfileInt(kProfConnectionType, CONN_SERIAL);
        WriteProfileInt(kProfSystemType, SYS_TKX900);
        WriteProfileInt(kProfBaudRate, 6);
        GetProfile().WriteProfileString(kSectionCom, "COM1", m_link.OurDevicePath());
        g_nBaudIndex.store(6);
        g_strVersion.Set("Unknown");
        g_dwDBFileOffset.store(0);
        m_dwDBSize.store(static_cast<uint32_t>(nBytes));
        return true;
    }

    ~CBench() {
        if (m_relayPid > 0) {
            kill(m_relayPid, SIGKILL);
            waitpid(m_relayPid, nullptr, 0);
        }
        std::error_code error;
        std::filesystem::remove_all(m_dir, error);
    }

    // Our side of the link as a descriptor for an lrzsz program (the slave our port opens).
    int OurSideFd() {
        const int fd = open(m_link.OurDevicePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios tio{};
        tcgetattr(fd, &tio);
        cfmakeraw(&tio);
        tcsetattr(fd, TCSANOW, &tio);
        tcflush(fd, TCIOFLUSH);
        return fd;
    }

    // The lrzsz program of the lrzsz runs goes under this command (callgrind).
    void SetPeerPrefix(std::vector<std::string> prefix) { m_peerPrefix = std::move(prefix); }

    // Bytes a finished run left on the peer's line do not reach the next run.
    void FlushPeerLine() { tcflush(m_link.PeerFd(), TCIOFLUSH); }

    Figures OursToRz() {
        FlushPeerLine();
        std::filesystem::remove(m_dir / "lrzsz-b" / "bench.usr");
        CLrzszPeer rz;
        rz.Start({"rz", "-b", "-y", "-q"}, m_dir / "lrzsz-b", m_link.PeerFd());
        Figures figures = RunOurs(TransferDirection::Send, m_dir / "ours" / "bench.usr");
        figures.bOk = figures.bOk && ReceivedByRz(rz);
        return figures;
    }

    Figures SzToRz() {
        FlushPeerLine();
        std::filesystem::remove(m_dir / "lrzsz-b" / "bench.usr");
        CLrzszPeer rz;
        rz.Start({"rz", "-b", "-y", "-q"}, m_dir / "lrzsz-b", m_link.PeerFd());
        const int fd = OurSideFd();
        CLrzszPeer sz;
        const auto start = std::chrono::steady_clock::now();
        sz.Start(Prefixed({"sz", "-q", "bench.usr"}), m_dir / "lrzsz-a", fd);
        int nStatus = -1;
        Figures figures;
        figures.bOk = sz.WaitForExit(60000, nStatus) && nStatus == 0;
        figures.dWallSeconds = Since(start);
        figures.dCpuSeconds = sz.CpuSeconds();
        figures.bOk = figures.bOk && ReceivedByRz(rz);
        close(fd);
        return figures;
    }

    // The receivers are started first; their time runs from the start of sz.
    Figures SzToOurs() {
        FlushPeerLine();
        const std::filesystem::path target = m_dir / "ours" / "download.usr";
        std::ofstream(target, std::ios::binary).write(std::string(m_data.size(), '\0').data(),
                                                       static_cast<long>(m_data.size()));
        CLrzszPeer sz;
        Figures figures = RunOurs(TransferDirection::Receive, target, [&] {
            sz.Start({"sz", "-e", "-q", "bench.usr"}, m_dir / "lrzsz-b", m_link.PeerFd());
        });
        int nStatus = -1;
        figures.bOk = figures.bOk && sz.WaitForExit(60000, nStatus) && ReadFile(target) == m_data;
        return figures;
    }

    // rz's time runs to the end of sz, which ends once rz has answered its ZFIN.
    Figures SzToRzReceiving() {
        FlushPeerLine();
        std::filesystem::remove(m_dir / "lrzsz-b" / "bench.usr");
        CLrzszPeer rz;
        rz.Start(Prefixed({"rz", "-b", "-y", "-q"}), m_dir / "lrzsz-b", m_link.PeerFd());
        usleep(m_peerPrefix.empty() ? 50000 : 1000000);
        const int fd = OurSideFd();
        CLrzszPeer sz;
        const auto start = std::chrono::steady_clock::now();
        sz.Start({"sz", "-e", "-q", "bench.usr"}, m_dir / "lrzsz-a", fd);
        int nStatus = -1;
        Figures figures;
        figures.bOk = sz.WaitForExit(60000, nStatus) && nStatus == 0;
        figures.dWallSeconds = Since(start);
        figures.bOk = figures.bOk && ReceivedByRz(rz);
        figures.dCpuSeconds = rz.CpuSeconds();
        close(fd);
        return figures;
    }

private:
    // Once the sender has ended: rz ended well, and its file holds the data. rz may wait 30 s for
    // the sender's closing "OO", which sz can drop as it flushes its line on exit: an rz that has not
    // ended shortly after the sender is stopped (its file is closed by then, and its CPU time is
    // counted all the same). Under a command of the peer prefix (callgrind, perf, strace) rz is left
    // to end by itself, so that the command's record is written.
    bool ReceivedByRz(CLrzszPeer& rz) {
        int nStatus = 0;
        if (rz.WaitForExit(m_peerPrefix.empty() ? 500 : 60000, nStatus) && nStatus != 0) {
            return false;
        }
        return ReadFile(m_dir / "lrzsz-b" / "bench.usr") == m_data;
    }

    std::string TraceFolder() const { return (m_bNoTrace ? m_dir / "no-trace-folder" : m_dir).string(); }

    std::vector<std::string> Prefixed(std::vector<std::string> argv) const {
        argv.insert(argv.begin(), m_peerPrefix.begin(), m_peerPrefix.end());
        return argv;
    }

    // One transfer of ours as the serial data step runs it. A receive starts its peer once it waits,
    // and its time runs from there.
    Figures RunOurs(TransferDirection direction, const std::filesystem::path& file,
                    const std::function<void()>& startPeer = nullptr) {
        CSerialPort port;
        Figures figures;
        if (!port.Open("1", 6)) {
            return figures;
        }
        g_bQueueMode.store(true);
        CSerialWatchThread watch;
        watch.Start(port);
        ZmodemResult result;
        int nResult = -1;
        const TransferLinkHandle hLink{&port};
        // Each run its own trace file; without a trace, a folder that does not exist.
        const std::string strStamp = "run" + std::to_string(++m_nRuns);
        SetTraceLocation(TraceFolder(), strStamp);
        BENCH_COUNT_START();
        auto start = std::chrono::steady_clock::now();
        const double dCpuBefore = SelfCpuSeconds();
        const double dWatchCpuBefore = ThreadCpuSeconds(watch.ThreadId());
        const long nSwitchesBefore = SelfContextSwitches();
        if (direction == TransferDirection::Send) {
            nResult = RunZmodemSend(hLink, file.string(), LINK_SERIAL, result);
        } else {
            std::thread receiver([&] { nResult = RunZmodemReceive(hLink, file.string(), LINK_SERIAL, result); });
            usleep(50000);
            start = std::chrono::steady_clock::now();
            startPeer();
            receiver.join();
        }
        figures.dWallSeconds = Since(start);
        BENCH_COUNT_STOP();
        figures.dCpuSeconds = SelfCpuSeconds() - dCpuBefore;
        figures.dWatchCpuSeconds = ThreadCpuSeconds(watch.ThreadId()) - dWatchCpuBefore;
        figures.nContextSwitches = SelfContextSwitches() - nSwitchesBefore;
        if (direction == TransferDirection::Send) {
            figures.dZackWaitSeconds = ZackWaitSeconds(TraceFilePath());
        }
        g_bQueueMode.store(false);
        watch.WaitForEnd(std::chrono::milliseconds(1000));
        figures.bOk = nResult == 0;
        port.Close();
        return figures;
    }

    std::filesystem::path m_dir;
    std::vector<char> m_data;
    CPtyLink m_link;
    pid_t m_relayPid = -1;
    bool m_bNoTrace = false;
    int m_nRuns = 0;
    std::vector<std::string> m_peerPrefix;
};

// The medians of one direction's paired runs.
void PrintPairs(const char* szWhat, const std::vector<Figures>& ours, const std::vector<Figures>& theirs,
                bool bSend) {
    const auto median = [](const std::vector<Figures>& runs, double Figures::*pField) {
        std::vector<double> values;
        for (const Figures& figures : runs) {
            values.push_back(figures.*pField);
        }
        return Median(values);
    };
    std::vector<double> wallRatios, cpuRatios, bareWallRatios;
    bool bOursOk = true, bTheirsOk = true;
    for (size_t n = 0; n < ours.size(); ++n) {
        wallRatios.push_back(ours[n].dWallSeconds / theirs[n].dWallSeconds);
        cpuRatios.push_back(ours[n].dCpuSeconds / theirs[n].dCpuSeconds);
        bareWallRatios.push_back((ours[n].dWallSeconds - ours[n].dZackWaitSeconds) / theirs[n].dWallSeconds);
        bOursOk = bOursOk && ours[n].bOk;
        bTheirsOk = bTheirsOk && theirs[n].bOk;
    }
    std::printf("%s (medians of %zu paired runs)\n", szWhat, ours.size());
    std::printf("  ours   : wall %7.3f s  cpu %7.3f s  %s\n", median(ours, &Figures::dWallSeconds),
                median(ours, &Figures::dCpuSeconds), bOursOk ? "ok" : "FAILED");
    std::printf("  lrzsz  : wall %7.3f s  cpu %7.3f s  %s\n", median(theirs, &Figures::dWallSeconds),
                median(theirs, &Figures::dCpuSeconds), bTheirsOk ? "ok" : "FAILED");
    std::printf("  ratio  : wall %7.2f    cpu %7.2f\n", Median(wallRatios), Median(cpuRatios));
    std::printf("  of our cpu, the serial watch thread: %.3f s\n", median(ours, &Figures::dWatchCpuSeconds));
    if (bSend) {
        std::printf("  ZACK waits of ours: %.3f s; our wall without them: ratio %.2f\n",
                    median(ours, &Figures::dZackWaitSeconds), Median(bareWallRatios));
    }
}

// For measurement only: the database tool's sender without the TKX-900 serial pacing's ZCRCQ and
// the ZACK wait after it. Its run shows what our sender costs apart from the waits the protocol asks
// for, and the pipeline's refill after each of them.
const ZmodemSenderTraits& UnpacedSenderTraits() {
    static const ZmodemSenderTraits traits = [] {
        ZmodemSenderTraits unpaced = kDbToolSenderTraits;
        unpaced.aCells[kPaceFirstModel][kPaceSerial] = PacingCell{0, std::numeric_limits<int>::max(), false, false};
        return unpaced;
    }();
    return traits;
}

// Our side alone under callgrind (this program again, counting only the transfer): instructions.
double CountOurs(const char* szOnly, size_t nMiB, const std::filesystem::path& out) {
    std::error_code error;
    const std::string strSelf = std::filesystem::read_symlink("/proc/self/exe", error).string();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("TKX_BENCH_ONLY", szOnly, 1);
        const std::string strOut = "--callgrind-out-file=" + out.string();
        const std::string strMiB = std::to_string(nMiB);
        const int fdNull = open("/dev/null", O_WRONLY);
        dup2(fdNull, 1);
        dup2(fdNull, 2);
        execlp("valgrind", "valgrind", "--tool=callgrind", "--instr-atstart=no", strOut.c_str(), strSelf.c_str(),
               strMiB.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int nStatus = 0;
    waitpid(pid, &nStatus, 0);
    return WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0 ? CallgrindTotal(out) : 0;
}

void PrintCounts(const char* szWhat, double dOurs, double dTheirs, size_t nBytes) {
    std::printf("%s\n", szWhat);
    if (dOurs <= 0 || dTheirs <= 0) {
        std::printf("  instructions per byte: not counted\n");
        return;
    }
    std::printf("  instructions per byte: ours %.1f  lrzsz %.1f  ratio %.2f\n", dOurs / static_cast<double>(nBytes),
                dTheirs / static_cast<double>(nBytes), dOurs / dTheirs);
}

}  // namespace

int main(int argc, char** argv) {
    const bool bShort = argc > 1 && std::string_view(argv[1]) == "--short";
    const size_t nMiB = bShort ? 1 : argc > 1 ? static_cast<size_t>(std::atoi(argv[1])) : 8;
    const char* szRuns = bShort ? "1" : argc > 2 ? argv[2] : std::getenv("TKX_BENCH_RUNS");
    const int nRuns = std::max(szRuns != nullptr ? std::atoi(szRuns) : 5, 1);
    const char* szCountMiB = bShort ? "0" : std::getenv("TKX_BENCH_CALLGRIND_MIB");
    const size_t nCountMiB = szCountMiB != nullptr ? static_cast<size_t>(std::atoi(szCountMiB)) : 1;
    if (!LrzszAvailable()) {
        std::fprintf(stderr, "zmodem_bench: lrzsz (rz, sz) is not installed\n");
        return 2;
    }
    // The profile of this run only: a scratch XDG folder.
    const std::filesystem::path config = std::filesystem::temp_directory_path() / ("tkx-bench-config-" + std::to_string(getpid()));
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    int nExit = 0;
    {
        const char* szOnly = std::getenv("TKX_BENCH_ONLY");
        CBench bench;
        if (!bench.Setup(nMiB << 20)) {
            std::fprintf(stderr, "zmodem_bench: no pty pair\n");
            return 2;
        }
        if (szOnly != nullptr && std::string(szOnly) == "rz") {
            std::vector<std::string> prefix;
            if (const char* szPrefix = std::getenv("TKX_BENCH_PEER_PREFIX")) {
                std::istringstream words(szPrefix);
                for (std::string strWord; words >> strWord;) {
                    prefix.push_back(strWord);
                }
            }
            bench.SetPeerPrefix(prefix);
            const Figures theirs = bench.SzToRzReceiving();
            std::printf("rz alone: wall %.3f s  cpu %.3f s  %s\n", theirs.dWallSeconds, theirs.dCpuSeconds,
                        theirs.bOk ? "ok" : "FAILED");
            return theirs.bOk ? 0 : 1;
        }
        if (szOnly != nullptr) {
            const Figures ours = std::string(szOnly) == "send" ? bench.OursToRz() : bench.SzToOurs();
            std::printf("ours alone: wall %.3f s  cpu %.3f s (watch thread %.3f s)  %ld context switches  %s\n",
                        ours.dWallSeconds, ours.dCpuSeconds, ours.dWatchCpuSeconds, ours.nContextSwitches,
                        ours.bOk ? "ok" : "FAILED");
            return ours.bOk ? 0 : 1;
        }
        std::printf("ZMODEM over a pty pair, %zu MiB of random data, TKX-900 serial pacing at 57600 baud\n", nMiB);
        std::vector<Figures> oursSend, szSend, oursReceive, rzReceive;
        for (int nRun = 0; nRun < nRuns; ++nRun) {
            oursSend.push_back(bench.OursToRz());
            szSend.push_back(bench.SzToRz());
        }
        PrintPairs("send: our sender -> rz   against   sz -> rz (the sending process)", oursSend, szSend, true);
        std::vector<Figures> oursUnpaced, szBeside;
        SetSenderTraits(UnpacedSenderTraits());
        for (int nRun = 0; nRun < nRuns; ++nRun) {
            oursUnpaced.push_back(bench.OursToRz());
            szBeside.push_back(bench.SzToRz());
        }
        SetSenderTraits(kDbToolSenderTraits);
        PrintPairs("send unpaced, for measurement only (no ZCRCQ, so no ZACK waits): our sender -> rz   against   sz -> rz",
                   oursUnpaced, szBeside, false);
        for (int nRun = 0; nRun < nRuns; ++nRun) {
            oursReceive.push_back(bench.SzToOurs());
            rzReceive.push_back(bench.SzToRzReceiving());
        }
        PrintPairs("receive: sz -e -> our receiver   against   sz -e -> rz (the receiving process)", oursReceive,
                   rzReceive, false);
        for (const auto* pRuns : {&oursSend, &szSend, &oursUnpaced, &szBeside, &oursReceive, &rzReceive}) {
            for (const Figures& figures : *pRuns) {
                nExit = figures.bOk ? nExit : 1;
            }
        }
        std::fflush(stdout);
    }
    if (nCountMiB > 0 && std::system("valgrind --version > /dev/null 2>&1") == 0) {
        const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("tkx-bench-cg-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        const double dOursSend = CountOurs("send", nCountMiB, dir / "ours-send.out");
        const double dOursReceive = CountOurs("receive", nCountMiB, dir / "ours-receive.out");
        double dSz = 0, dRz = 0;
        {
            CBench bench;
            if (bench.Setup(nCountMiB << 20)) {
                bench.SetPeerPrefix({"valgrind", "--tool=callgrind", "--callgrind-out-file=" + (dir / "sz.out").string()});
                dSz = bench.SzToRz().bOk ? CallgrindTotal(dir / "sz.out") : 0;
                bench.SetPeerPrefix({"valgrind", "--tool=callgrind", "--callgrind-out-file=" + (dir / "rz.out").string()});
                dRz = bench.SzToRzReceiving().bOk ? CallgrindTotal(dir / "rz.out") : 0;
            }
        }
        std::printf("instructions under callgrind, %zu MiB\n", nCountMiB);
        PrintCounts("send: our sender against sz", dOursSend, dSz, nCountMiB << 20);
        PrintCounts("receive: our receiver against rz", dOursReceive, dRz, nCountMiB << 20);
        std::error_code error;
        std::filesystem::remove_all(dir, error);
    }
    std::error_code error;
    std::filesystem::remove_all(config, error);
    return nExit;
}
