// Benchmark, run by hand: the LAN fast path against a plain socket copy of the same bytes on the
// same loopback address.
//
// Upload: TCP_FASTDataSend sends a 3 MiB block from a file; the plain copy reads the same block
// from the same file and send()s it. Download: TCP_FASTDataReceive writes a 3 MiB block into the
// file; the plain copy recv()s the same bytes and writes them there. Every run must end well and
// move exactly the block's bytes (the system's side keeps what came; the file is read back after a
// download), or the bench fails. The plain copies move the
// bytes in pieces of the fast path's size, with nothing around them. Each run is timed on the system's side
// of the data connection, from the accepted connection to the end of the stream (the last byte
// read, or the PC's close after it took the last byte), so the path's fixed pauses (500 ms before
// it connects, 1000 ms after) lie outside the time. The ratio is plain time / fast-path time (1.0:
// as fast as a plain copy), of the best runs and as the median of each fast run against the plain
// run beside it.
//
//     cmake --build <build dir> --target tcp_fast_path_bench && <build dir>/bench/tcp_fast_path_bench
//
// With --short it moves a 256 KiB block once each way: a check that the bench still works, not a
// measurement.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "links/JobState.h"
#include "links/Numbering.h"
#include "links/StatusLog.h"
#include "links/TcpThread.h"
#include "transfer/DbFile.h"
#include "transfer/LanTransferLink.h"
#include "transfer/TcpFastPath.h"
#include "transfer/ZmodemSession.h"

namespace {

using Seconds = std::chrono::duration<double>;
using SteadyTime = std::chrono::steady_clock;

constexpr uint32_t kFullBlockSize = 3u << 20;
constexpr int kFullRuns = 40;
constexpr uint32_t kShortBlockSize = 256u << 10;
constexpr uint32_t kBlockOffset = 176;
constexpr size_t kPlainPiece = 65536;
const char* const kHost = "127.0.0.77";

int Listen(const char* szHost, int nPort) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int nOne = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &nOne, sizeof nOne);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(nPort));
    ::inet_pton(AF_INET, szHost, &address.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0) {
        std::perror("listen");
        std::exit(1);
    }
    return fd;
}

int ConnectTo(const char* szHost, int nPort) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(nPort));
    ::inet_pton(AF_INET, szHost, &address.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::perror("connect");
        std::exit(1);
    }
    return fd;
}

int PortOf(int fd) {
    sockaddr_in address{};
    socklen_t nLength = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &nLength);
    return ntohs(address.sin_port);
}

// The system's side of one run: accepts the data connection, then takes everything until the
// PC's close into abReceived, which the caller sized to the block: what comes beyond it is only
// counted. Returns the time from the accept to the end of the stream; nReceived is how many bytes came.
Seconds TakeAll(int listenFd, std::vector<uint8_t>& abReceived, size_t& nReceived) {
    const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    const SteadyTime::time_point tStart = SteadyTime::now();
    std::vector<uint8_t> abBeyond(kPlainPiece);
    nReceived = 0;
    for (;;) {
        const bool bInBlock = nReceived < abReceived.size();
        uint8_t* const pInto = bInBlock ? abReceived.data() + nReceived : abBeyond.data();
        const size_t nRoom = bInBlock ? std::min(kPlainPiece, abReceived.size() - nReceived) : abBeyond.size();
        const ssize_t n = ::recv(fd, pInto, nRoom, 0);
        if (n <= 0) {
            break;
        }
        nReceived += static_cast<size_t>(n);
    }
    const Seconds elapsed = SteadyTime::now() - tStart;
    ::close(fd);
    return elapsed;
}

// The system's side of a download: accepts, sends the block, then waits for the PC's close.
Seconds GiveAll(int listenFd, const std::vector<uint8_t>& abBlock) {
    const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    const SteadyTime::time_point tStart = SteadyTime::now();
    size_t nSent = 0;
    while (nSent < abBlock.size()) {
        const ssize_t n = ::send(fd, abBlock.data() + nSent, std::min(kPlainPiece, abBlock.size() - nSent), MSG_NOSIGNAL);
        if (n <= 0) {
            break;
        }
        nSent += static_cast<size_t>(n);
    }
    uint8_t byDrain = 0;
    while (::recv(fd, &byDrain, 1, 0) > 0) {
    }
    const Seconds elapsed = SteadyTime::now() - tStart;
    ::close(fd);
    return elapsed;
}

// The plain copies: the same job done with nothing but the socket and the file: read the block from
// the file and send() it; recv() it and write it into the file; in pieces of the same size.
void PlainSend(int fileFd) {
    const int fd = ConnectTo(kHost, FAST_DATA_TCP_PORT);
    std::vector<uint8_t> abPiece(kPlainPiece);
    off_t nOffset = kBlockOffset;
    for (;;) {
        const ssize_t nRead = ::pread(fileFd, abPiece.data(), abPiece.size(), nOffset);
        if (nRead <= 0) {
            break;
        }
        nOffset += nRead;
        ssize_t nSent = 0;
        while (nSent < nRead) {
            const ssize_t n = ::send(fd, abPiece.data() + nSent, static_cast<size_t>(nRead - nSent), MSG_NOSIGNAL);
            if (n <= 0) {
                ::close(fd);
                return;
            }
            nSent += n;
        }
    }
    ::close(fd);
}

void PlainReceive(int fileFd, size_t nSize) {
    const int fd = ConnectTo(kHost, FAST_DATA_TCP_PORT);
    std::vector<uint8_t> abPiece(kPlainPiece);
    size_t nGot = 0;
    while (nGot < nSize) {
        const ssize_t n = ::recv(fd, abPiece.data(), std::min(kPlainPiece, nSize - nGot), 0);
        if (n <= 0 || ::pwrite(fileFd, abPiece.data(), static_cast<size_t>(n), static_cast<off_t>(kBlockOffset + nGot)) != n) {
            break;
        }
        nGot += static_cast<size_t>(n);
    }
    ::close(fd);
}

// The block as the file holds it.
std::vector<uint8_t> ReadBlock(const std::string& strFile, size_t nSize) {
    std::vector<uint8_t> abBlock(nSize);
    const int fd = ::open(strFile.c_str(), O_RDONLY | O_CLOEXEC);
    const ssize_t nRead = ::pread(fd, abBlock.data(), nSize, kBlockOffset);
    ::close(fd);
    abBlock.resize(nRead > 0 ? static_cast<size_t>(nRead) : 0);
    return abBlock;
}

// Zeros over the file's block, so that a download that writes nothing cannot pass for one that worked.
void ClearBlock(const std::string& strFile, size_t nSize) {
    const std::vector<uint8_t> abZeros(nSize, 0);
    const int fd = ::open(strFile.c_str(), O_WRONLY | O_CLOEXEC);
    const ssize_t nWritten = ::pwrite(fd, abZeros.data(), nSize, kBlockOffset);
    ::close(fd);
    if (nWritten != static_cast<ssize_t>(nSize)) {
        std::perror("clear the block");
        std::exit(1);
    }
}

// The times of every run, fast path and plain copy side by side.
struct Figures {
    std::vector<double> adFast;
    std::vector<double> adPlain;
};

double Best(std::vector<double> adTimes) { return *std::min_element(adTimes.begin(), adTimes.end()); }

double Median(std::vector<double> adValues) {
    std::sort(adValues.begin(), adValues.end());
    return adValues[adValues.size() / 2];
}

void Report(const char* szDirection, const Figures& figures, uint32_t dwBlockSize) {
    const double dMiB = dwBlockSize / 1048576.0;
    const double dFast = Best(figures.adFast);
    const double dPlain = Best(figures.adPlain);
    // Each fast run against the plain run that followed it, so that load on the machine meets both.
    std::vector<double> adRatios;
    for (size_t i = 0; i < figures.adFast.size(); ++i) {
        adRatios.push_back(figures.adPlain[i] / figures.adFast[i]);
    }
    std::printf("%-8s fast path %6.2f ms (%6.0f MiB/s)  plain copy %6.2f ms (%6.0f MiB/s)  ratio of the best %.2f, "
                "median ratio %.2f\n",
                szDirection, dFast * 1e3, dMiB / dFast, dPlain * 1e3, dMiB / dPlain, dPlain / dFast, Median(adRatios));
}

}  // namespace

int main(int argc, char** argv) {
    const bool bShort = argc > 1 && std::string_view(argv[1]) == "--short";
    const uint32_t dwBlockSize = bShort ? kShortBlockSize : kFullBlockSize;
    const int nRuns = bShort ? 1 : kFullRuns;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("tcp-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    SetTraceLocation(dir.string(), "00000000");

    std::mt19937 random(1);
    std::vector<uint8_t> abBlock(dwBlockSize);
    for (uint8_t& byte : abBlock) {
        byte = static_cast<uint8_t>(random());
    }
    const std::string strFile = (dir / "bench.usr").string();
    {
        std::ofstream file(strFile, std::ios::binary);
        file.write(std::string(kBlockOffset, '\0').data(), kBlockOffset);
        file.write(reinterpret_cast<const char*>(abBlock.data()), dwBlockSize);
    }

    // The control connection the fast path checks, to a plain peer that only accepts it.
    const int controlListen = Listen(kHost, 0);
    const int dataListen = Listen(kHost, FAST_DATA_TCP_PORT);
    CTCPThread thread;
    TCP_StartThread(thread);
    thread.SetServer(kHost, PortOf(controlListen));
    if (!TCP_PostAndWait(thread, WM_TCP_CONNECT)) {
        std::fprintf(stderr, "no control connection\n");
        return 1;
    }
    thread.SetBuffers(g_abSendBuffer, g_abRecvBuffer);
    const int controlPeer = ::accept4(controlListen, nullptr, nullptr, SOCK_CLOEXEC);

    g_dwDBFileOffset.store(kBlockOffset);
    m_dwDBSize.store(dwBlockSize);
    CLanTransferLink link(thread);
    Figures upload;
    Figures download;
    std::vector<uint8_t> abReceived(dwBlockSize);
    // What a run moved, against the block; false (with the reason printed) when it differs.
    const auto Moved = [&](const char* szRun, int nResult, const std::vector<uint8_t>& abMoved, size_t nMoved) {
        if (nResult != 0 || nMoved != dwBlockSize || abMoved != abBlock) {
            std::fprintf(stderr, "%s failed: %d, %zu bytes%s\n", szRun, nResult, nMoved,
                         nMoved == dwBlockSize ? ", not the block's" : "");
            return false;
        }
        return true;
    };
    for (int nRun = 0; nRun < nRuns; ++nRun) {
        size_t nReceived = 0;
        {
            g_hDBFile.Open(strFile, CDbFile::Mode::Read);
            CZmodemSession session(link, LINK_LAN, CZmodemSession::kModeSend, strFile);
            session.State().szZFileName = strFile;
            // The block as the sender's start sets it.
            session.SetBlock(kBlockOffset, dwBlockSize);
            std::future<Seconds> system =
                std::async(std::launch::async, [&] { return TakeAll(dataListen, abReceived, nReceived); });
            const int nResult = TCP_FASTDataSend(session, thread);
            upload.adFast.push_back(system.get().count());
            g_hDBFile.Close();
            if (!Moved("fast upload", nResult, abReceived, nReceived)) {
                return 1;
            }
        }
        {
            std::future<Seconds> system =
                std::async(std::launch::async, [&] { return TakeAll(dataListen, abReceived, nReceived); });
            const int fileFd = ::open(strFile.c_str(), O_RDONLY | O_CLOEXEC);
            PlainSend(fileFd);
            ::close(fileFd);
            upload.adPlain.push_back(system.get().count());
            if (!Moved("plain upload", 0, abReceived, nReceived)) {
                return 1;
            }
        }
        ClearBlock(strFile, dwBlockSize);
        {
            g_hDBFile.Open(strFile, CDbFile::Mode::Write);
            CZmodemSession session(link, LINK_LAN, CZmodemSession::kModeReceive, strFile);
            session.State().szFileName = strFile;
            std::future<Seconds> system = std::async(std::launch::async, [&] { return GiveAll(dataListen, abBlock); });
            const int nResult = TCP_FASTDataReceive(session, thread);
            download.adFast.push_back(system.get().count());
            g_hDBFile.Close();
            const std::vector<uint8_t> abFile = ReadBlock(strFile, dwBlockSize);
            if (!Moved("fast download", nResult, abFile, abFile.size())) {
                return 1;
            }
        }
        ClearBlock(strFile, dwBlockSize);
        {
            std::future<Seconds> system = std::async(std::launch::async, [&] { return GiveAll(dataListen, abBlock); });
            const int fileFd = ::open(strFile.c_str(), O_WRONLY | O_CLOEXEC);
            PlainReceive(fileFd, dwBlockSize);
            ::close(fileFd);
            download.adPlain.push_back(system.get().count());
            const std::vector<uint8_t> abFile = ReadBlock(strFile, dwBlockSize);
            if (!Moved("plain download", 0, abFile, abFile.size())) {
                return 1;
            }
        }
    }

    std::printf("%u KiB block on %s, best of %d runs, fixed pauses left out\n", dwBlockSize >> 10, kHost, nRuns);
    Report("upload", upload, dwBlockSize);
    Report("download", download, dwBlockSize);

    TCP_StopThread(thread);
    ::close(controlPeer);
    ::close(controlListen);
    ::close(dataListen);
    std::filesystem::remove_all(dir);
    return 0;
}
