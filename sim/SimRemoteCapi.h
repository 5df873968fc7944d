// The simulated controller as a remote CAPI server for libcapi20's remote module, so that the
// programs' own libcapi20 path reaches the simulated system with no ISDN card. It listens on TCP
// (a loopback address and a port below 32768); each frame is a 2-byte big-endian length, counting
// itself, then a CAPI message (a DATA_B3 message with its data behind it). The module's control
// requests (register, manufacturer, version, serial number, profile) are answered here; every other
// message goes to the controller, and what the controller sends goes to the connection that
// registered. The module opens several connections (one to ask whether CAPI is there, one per
// registration); the server takes any number, one thread each.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/SimCapiController.h"
#include "sim/SimIsdnSystem.h"

// The port the demo and kqxsim use (the module keeps the port in a 16-bit signed number).
inline constexpr uint16_t kSimRemoteCapiPort = 7599;

class CSimRemoteCapiServer {
public:
    CSimRemoteCapiServer(std::string strHost, uint16_t wPort, int nSystemType, uint32_t dwSeed);
    ~CSimRemoteCapiServer();
    CSimRemoteCapiServer(const CSimRemoteCapiServer&) = delete;
    CSimRemoteCapiServer& operator=(const CSimRemoteCapiServer&) = delete;

    // Binds and starts listening; false with the reason in strError.
    bool Start(std::string& strError);
    void Stop();
    // Whether the server stopped: by Stop, or by the system's vanishAtPacket cue, which stops it at
    // once from within a connection (the packet's confirmation never goes).
    bool Stopped() const { return m_bStop.load(); }

    // The system and its controller; a test reads or sets them while holding Mutex().
    std::mutex& Mutex() { return m_mutex; }
    CSimCapiController& Controller() { return m_controller; }
    CSimIsdnSystem& System() { return m_system; }

private:
    void AcceptLoop();
    void Serve(int fd);
    // Answers one frame; false when the connection must close.
    bool Handle(int fd, const std::vector<uint8_t>& message);

    const std::string m_strHost;
    const uint16_t m_wPort;
    std::mutex m_mutex;
    CSimCapiController m_controller;
    CSimIsdnSystem m_system;
    int m_listenFd = -1;
    int m_applFd = -1;  // the connection that registered
    std::atomic<bool> m_bStop{false};
    std::thread m_acceptThread;
    std::mutex m_threadsMutex;
    std::vector<std::thread> m_connThreads;
};
