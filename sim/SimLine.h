// Where the PC's jobs reach the simulated system. The serial line is a pty (SimPtyLine.h). A LAN line
// would listen on its own loopback address: each accepted control connection is a job's stream, it
// has no access word, and its data path is chosen by model and version text.
#pragma once

#include <memory>
#include <string>

#include "sim/SimConfig.h"
#include "sim/SimRecord.h"

class CSimDataPath;
class CSimStream;

class CSimLine {
public:
    virtual ~CSimLine() = default;

    // What the PC opens: the pty's slave path, or the LAN line's IP address.
    virtual std::string Address() const = 0;
    // True when each job begins with Enter, the "PASSWORD: " prompt and the access word.
    virtual bool HasAccessWord() const = 0;
    // True when the system shows its prompt unasked as the job begins (the far end of a modem call).
    virtual bool PromptsFirst() const { return false; }
    // Waits at most timeout for a PC on the line; the job's stream, or nullptr.
    virtual CSimStream* WaitForPeer(SimMilliseconds timeout) = 0;
    // The job on the stream has ended as eEnd says; the line makes ready for the next.
    virtual void EndJob(SimSessionEnd eEnd) = 0;
    // The scripted loss: the line goes for good.
    virtual void Drop() = 0;
    // How the data step moves a block on this line.
    virtual CSimDataPath& DataPath() = 0;
    // USB line: the setup packets the PC sent, and the frames whose setup packet announced
    // another length (or none).
    virtual uint64_t SetupPackets() const { return 0; }
    virtual uint64_t UnannouncedFrames() const { return 0; }
};

// The line the configuration asks for, ready for the PC; nullptr with the reason in strError.
std::unique_ptr<CSimLine> MakeSimLine(const SimConfig& config, std::string& strError);
