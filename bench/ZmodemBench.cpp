// Our ZMODEM sender and receiver against lrzsz's, side by side over the same pty pairs, on the same
// 8 MiB random file: our sender to rz against sz to rz, and our receiver from sz -e against rz from
// sz -e. Prints wall and CPU time of the sending (receiving) side and our ratio to lrzsz.
// The relay between the two pty pairs runs in a process of its own, so that its work is counted
// with neither side. Run by hand: zmodem_bench [MiB]
//   TKX_BENCH_NO_TRACE=1      our side writes no trace file (shows what the trace lines cost)
//   TKX_BENCH_ONLY=send|receive  runs our side alone (for a profiler)
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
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

namespace {

struct Figures {
    double dWallSeconds = 0;
    double dCpuSeconds = 0;
    long nContextSwitches = 0;
    bool bOk = false;
};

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
        // Without a trace, the trace location is a folder that does not exist: each line's open fails.
        const bool bNoTrace = std::getenv("TKX_BENCH_NO_TRACE") != nullptr;
        SetTraceLocation(bNoTrace ? (m_dir / "no-trace-folder").string() : m_dir.string(), "bench");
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

    // Bytes a finished run left on the peer's line do not reach the next run.
    void FlushPeerLine() { tcflush(m_link.PeerFd(), TCIOFLUSH); }

    Figures OursToRz() {
        FlushPeerLine();
        std::filesystem::remove(m_dir / "lrzsz-b" / "bench.usr");
        CLrzszPeer rz;
        rz.Start({"rz", "-b", "-y", "-q"}, m_dir / "lrzsz-b", m_link.PeerFd());
        Figures figures = RunOurs(TransferDirection::Send, m_dir / "ours" / "bench.usr");
        int nStatus = -1;
        figures.bOk = figures.bOk && rz.WaitForExit(60000, nStatus) && nStatus == 0 &&
                      ReadFile(m_dir / "lrzsz-b" / "bench.usr") == m_data;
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
        sz.Start({"sz", "-q", "bench.usr"}, m_dir / "lrzsz-a", fd);
        int nStatus = -1;
        Figures figures;
        figures.bOk = sz.WaitForExit(60000, nStatus) && nStatus == 0;
        figures.dWallSeconds = Since(start);
        figures.dCpuSeconds = sz.CpuSeconds();
        figures.bOk = figures.bOk && rz.WaitForExit(60000, nStatus) && nStatus == 0 &&
                      ReadFile(m_dir / "lrzsz-b" / "bench.usr") == m_data;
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

    // rz's time runs to the end of sz, which ends once rz has answered its ZFIN: rz's own end may
    // come 30 s later, since sz flushes its line as it exits and so may drop its closing "OO" on a
    // pty, which rz then waits for.
    Figures SzToRzReceiving() {
        FlushPeerLine();
        std::filesystem::remove(m_dir / "lrzsz-b" / "bench.usr");
        CLrzszPeer rz;
        rz.Start({"rz", "-b", "-y", "-q"}, m_dir / "lrzsz-b", m_link.PeerFd());
        usleep(50000);
        const int fd = OurSideFd();
        CLrzszPeer sz;
        const auto start = std::chrono::steady_clock::now();
        sz.Start({"sz", "-e", "-q", "bench.usr"}, m_dir / "lrzsz-a", fd);
        int nStatus = -1;
        Figures figures;
        figures.bOk = sz.WaitForExit(60000, nStatus) && nStatus == 0;
        figures.dWallSeconds = Since(start);
        figures.bOk = figures.bOk && rz.WaitForExit(60000, nStatus) && nStatus == 0 &&
                      ReadFile(m_dir / "lrzsz-b" / "bench.usr") == m_data;
        figures.dCpuSeconds = rz.CpuSeconds();
        close(fd);
        return figures;
    }

private:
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
        auto start = std::chrono::steady_clock::now();
        const double dCpuBefore = SelfCpuSeconds();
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
        figures.dCpuSeconds = SelfCpuSeconds() - dCpuBefore;
        figures.nContextSwitches = SelfContextSwitches() - nSwitchesBefore;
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
};

void PrintPair(const char* szWhat, const Figures& ours, const Figures& theirs) {
    std::printf("%s\n", szWhat);
    std::printf("  ours   : wall %7.3f s  cpu %7.3f s  %s\n", ours.dWallSeconds, ours.dCpuSeconds, ours.bOk ? "ok" : "FAILED");
    std::printf("  lrzsz  : wall %7.3f s  cpu %7.3f s  %s\n", theirs.dWallSeconds, theirs.dCpuSeconds,
                theirs.bOk ? "ok" : "FAILED");
    std::printf("  ratio  : wall %7.2f    cpu %7.2f\n", ours.dWallSeconds / theirs.dWallSeconds,
                ours.dCpuSeconds / theirs.dCpuSeconds);
}

}  // namespace

int main(int argc, char** argv) {
    const size_t nMiB = argc > 1 ? static_cast<size_t>(std::atoi(argv[1])) : 8;
    if (!LrzszAvailable()) {
        std::fprintf(stderr, "zmodem_bench: lrzsz (rz, sz) is not installed\n");
        return 2;
    }
    // The profile of this run only: a scratch XDG folder.
    const std::filesystem::path config = std::filesystem::temp_directory_path() / ("tkx-bench-config-" + std::to_string(getpid()));
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    int nExit = 0;
    {
        CBench bench;
        if (!bench.Setup(nMiB << 20)) {
            std::fprintf(stderr, "zmodem_bench: no pty pair\n");
            return 2;
        }
        std::printf("ZMODEM over a pty pair, %zu MiB of random data, TKX-900 serial pacing at 57600 baud\n", nMiB);
        const char* szOnly = std::getenv("TKX_BENCH_ONLY");
        if (szOnly != nullptr) {
            const Figures ours = std::string(szOnly) == "send" ? bench.OursToRz() : bench.SzToOurs();
            std::printf("ours alone: wall %.3f s  cpu %.3f s  %ld context switches  %s\n", ours.dWallSeconds,
                        ours.dCpuSeconds, ours.nContextSwitches, ours.bOk ? "ok" : "FAILED");
            return ours.bOk ? 0 : 1;
        }
        const Figures oursSend = bench.OursToRz();
        const Figures szSend = bench.SzToRz();
        PrintPair("send: our sender -> rz   against   sz -> rz (the sending process)", oursSend, szSend);
        const Figures oursReceive = bench.SzToOurs();
        const Figures rzReceive = bench.SzToRzReceiving();
        PrintPair("receive: sz -e -> our receiver   against   sz -e -> rz (the receiving process)", oursReceive,
                  rzReceive);
        nExit = oursSend.bOk && szSend.bOk && oursReceive.bOk && rzReceive.bOk ? 0 : 1;
    }
    std::error_code error;
    std::filesystem::remove_all(config, error);
    return nExit;
}
