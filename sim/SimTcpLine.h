// The LAN line of the simulated system: it listens on port 5002 (the control connection) and port
// 9777 (the fast path's data connection) of a loopback address of its own. Each accepted control
// connection is one job: no access word, NEGO_START at once, then the same packets as on the
// serial line. The data step goes by the fast path or by ZMODEM on the control connection, as the
// model and version text say (SimTcpDataPath.h).
//
// Scripted faults of the line: connect-refused (port 5002 is held but nothing listens, so every
// connect is refused), no-answer (the listener's queue is full, so a connect's handshake is never
// answered), and line-lost-close (the control connection closes part-way through the data step).
#pragma once

#include <memory>
#include <string>

#include "sim/SimLine.h"
#include "sim/SimStream.h"
#include "sim/SimTcpDataPath.h"

inline constexpr int kSimControlPort = 5002;
inline constexpr int kSimDataPort = 9777;

// True for a dotted IPv4 address of 127.0.0.0/8.
bool IsSimLoopbackAddress(const std::string& strAddress);

class CSimTcpLine final : public CSimLine {
public:
    explicit CSimTcpLine(const SimConfig& config);
    ~CSimTcpLine() override;

    // Binds the two ports; false with the reason in strError (an address in use among them).
    bool Open(std::string& strError);

    std::string Address() const override { return m_strHost; }
    bool HasAccessWord() const override { return false; }
    CSimStream* WaitForPeer(SimMilliseconds timeout) override;
    void EndJob(SimSessionEnd eEnd) override;
    void Drop() override;
    CSimDataPath& DataPath() override { return m_dataPath; }

private:
    const SimConfig m_config;
    std::string m_strHost;
    int m_controlFd = -1;  // the listener on 5002 (with connect-refused: bound, not listening)
    int m_fillerFd = -1;   // no-answer: the connection that fills the listener's queue
    std::unique_ptr<CSimStream> m_pControl;
    CSimTcpDataPath m_dataPath;
};

// The line the configuration asks for, bound and listening; nullptr with the reason in strError.
std::unique_ptr<CSimLine> MakeSimTcpLine(const SimConfig& config, std::string& strError);
