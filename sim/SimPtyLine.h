// The serial line: a pty whose slave the PC opens as its COM port. The system keeps the master; the
// pty is raw (cfmakeraw) with no echo. When the PC closes the slave, the master reports a hang-up
// until the slave is opened again, which ends the job and starts the wait for the next.
#pragma once

#include <memory>
#include <string>

#include "sim/SimLine.h"
#include "sim/SimStream.h"
#include "sim/SimZmodemPath.h"

class CSimPtyLine final : public CSimLine {
public:
    explicit CSimPtyLine(const SimConfig& config);
    // Makes the pty; false with the reason in strError.
    bool Open(std::string& strError);

    std::string Address() const override { return m_strSlavePath; }
    bool HasAccessWord() const override { return true; }
    CSimStream* WaitForPeer(SimMilliseconds timeout) override;
    void EndJob(SimSessionEnd eEnd) override;
    void Drop() override;
    CSimDataPath& DataPath() override { return m_zmodem; }

private:
    bool IsHungUp() const;
    void DiscardStaleOutput();

    std::unique_ptr<CSimStream> m_pMaster;
    std::string m_strSlavePath;
    bool m_bHungUp = false;
    CSimZmodemPath m_zmodem;
};
