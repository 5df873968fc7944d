// What the simulated system saw of a job, for tests to check: the access word's correctness (a flag,
// never the word), the password checks, the services, each block, each data step, the service end.
// CSimRecorder keeps the records of a run and lets tests wait for them.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sim/SimConfig.h"

struct SimBlock {
    uint32_t dwAddress = 0;
    uint32_t dwSize = 0;
    bool operator==(const SimBlock&) const = default;
};

struct SimPasswordCheck {
    bool bGiven = false;     // the request carried four password bytes
    bool bAccepted = false;  // PASSWORD_ACK went out
};

struct SimDatabaseInf {
    SimBlock block;
    bool bAccepted = false;  // inside the image: DATABASE_RES went out
};

struct SimDataStep {
    uint8_t bService = 0;
    SimBlock block;
    bool bCompleted = false;  // the block moved whole (an upload was written into the image)
    uint64_t qwBytesFromPc = 0;
    uint64_t qwBytesToPc = 0;
    std::string strOutcome;   // what ended it, in words
};

struct SimServiceEnd {
    uint8_t bService = 0;
    uint8_t bRestartFlag = 0;
};

// A CHECKSUM_INF of the upgrade service and what the system answered.
struct SimChecksumCheck {
    uint8_t bId = 0;          // 0x10 boot ROM, 0x11 image
    uint16_t wSumAsked = 0;   // the sum the PC sent
    uint16_t wSumHeld = 0;    // image: the sum of the image the system holds
    bool bAnswered = false;
    bool bAck = false;
};

enum class SimSessionEnd {
    Running,         // the job is still going
    ServiceEnd,      // SERVICE_END_INF came
    LineClosedByPc,  // the PC closed the line (the pty's slave, or its connection)
    LineDropped,     // the scripted loss of the line
    Stopped,         // the system was stopped
};

struct SimSessionRecord {
    int nPromptsShown = 0;
    int nAccessWordAnswers = 0;
    bool bAccessWordOk = false;        // an answer matched the access word
    bool bAccessWordElsewhere = false; // the word's bytes came outside the prompt's answer
    bool bNegoStartSent = false;
    std::vector<SimPasswordCheck> passwordChecks;
    std::vector<uint8_t> abServicesRequested;
    std::vector<uint8_t> abServicesAccepted;
    int nVersionRequests = 0;
    std::vector<SimDatabaseInf> databaseInfs;
    std::vector<uint8_t> abStartRequests;
    std::vector<SimDataStep> dataSteps;
    std::optional<SimServiceEnd> serviceEnd;
    // The upgrade service: its checksum checks, restarts, flash-ups, and the last image taken whole.
    std::vector<SimChecksumCheck> checksumChecks;
    int nRestartRequests = 0;
    int nFlashUpRequests = 0;
    bool bFlashUpAcked = false;
    std::vector<uint8_t> abUpgradeImage;
    int nUnknownFrames = 0;
    uint64_t qwBytesReceived = 0;
    SimSessionEnd eEnd = SimSessionEnd::Running;
};

class CSimRecorder {
public:
    using Milliseconds = SimMilliseconds;

    // Opens the record of a new job (a job begins with the first byte the PC sends); a no-op while
    // one is open.
    void BeginSession();
    // Changes the current record under the lock and wakes the waiters.
    void Update(const std::function<void(SimSessionRecord&)>& change);
    // Ends the current record (when one is open) with the reason.
    void EndSession(SimSessionEnd eEnd);
    bool HasOpenSession() const;

    std::vector<SimSessionRecord> EndedSessions() const;
    // The open record, or the last ended one, or an empty record.
    SimSessionRecord LatestSession() const;
    bool WaitForEndedSessions(size_t nCount, Milliseconds timeout) const;
    // Waits until test(latest record) holds.
    bool WaitForLatest(const std::function<bool(const SimSessionRecord&)>& test, Milliseconds timeout) const;

private:
    SimSessionRecord LatestLocked() const;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cvChanged;
    std::vector<SimSessionRecord> m_ended;
    std::optional<SimSessionRecord> m_open;
};
