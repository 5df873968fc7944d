// A whole ISDN job of the database tool in driven time: the session against the simulated system
// behind the simulated controller, with a profile, a front end and a trace folder of the test's own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/SimIsdnSystem.h"
#include "tests/isdn/IsdnFixture.h"
#include "tests/support/HeadlessFrontEnd.h"
#include "tests/support/MemoryProfile.h"
#include "tests/support/TempDir.h"

class IsdnSessionFixture : public IsdnFixture {
protected:
    using Bytes = std::vector<uint8_t>;

    static constexpr uint8_t kPassword[4] = {'Q', 'j', '7', 'z'};

    IsdnSessionFixture();
    ~IsdnSessionFixture() override;

    // Runs one job (0 upload, 1 download) of the range row and returns its result code.
    int RunJob(int nUpDownSelect, int nResetCheck = 0, int nDbRange = 0);

    std::filesystem::path DbFile() const { return m_dir.Path() / "job.usr"; }
    // A valid upload file of the system's model: header with the system's version, the given body.
    void WriteUploadFile(const Bytes& body);
    Bytes FileBytes() const;
    // The body of the file at each block of the range against the system's image.
    void ExpectFileMatchesImage(int nDbRange = 0) const;
    // The texts of the last job's protocol file and packet log.
    std::string ProtocolText() const;
    std::string PacketLogText() const;
    uint8_t FileFlag1() const;

public:  // the case tables of the tests reach these
    // Runs after the trace folder of the last job was cleared, just before the job.
    std::function<void()> beforeJob;
    CTempDir m_dir;
    CScopedTraceLocation m_trace;
    CScopedMemoryProfile m_profile;
    CHeadlessFrontEnd m_frontEnd;
    CSimIsdnSystem m_system{m_controller, 3, 11};
};
