// The modem line: the serial line's pty with a simulated AT modem in front of the system. Until a
// dial the modem answers the PC's commands ("AT", "ATZ", "ATH", ... with "OK"); a dial command gets
// the configured answer: "CONNECT 38400", after which the call carries the job and the system shows
// its prompt unasked; or "BUSY", "NO CARRIER", or silence, after which the modem takes commands
// again. The scripted loss of the line says "NO CARRIER" and closes the pty.
#pragma once

#include <memory>
#include <string>

#include "sim/SimLine.h"
#include "sim/SimPtyLine.h"

class CSimModemLine final : public CSimLine {
public:
    explicit CSimModemLine(const SimConfig& config);
    bool Open(std::string& strError) { return m_pty.Open(strError); }

    std::string Address() const override { return m_pty.Address(); }
    bool HasAccessWord() const override { return true; }
    bool PromptsFirst() const override { return true; }
    // Serves the modem's commands for at most timeout; the call's stream once a dial connects.
    CSimStream* WaitForPeer(SimMilliseconds timeout) override;
    void EndJob(SimSessionEnd eEnd) override;
    void Drop() override;
    CSimDataPath& DataPath() override { return m_pty.DataPath(); }

private:
    // One command line of the PC; true when it was a dial that connected.
    bool Answer(CSimStream& stream, const std::string& strCommand);

    const SimConfig& m_config;
    CSimPtyLine m_pty;
    CSimStream* m_pStream = nullptr;
    std::string m_strCommand;  // the command being received
};

std::unique_ptr<CSimLine> MakeSimModemLine(const SimConfig& config, std::string& strError);
