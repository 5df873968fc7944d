// One job of the simulated system, on the system's side of the maintenance protocol:
//   text phase (serial line only): Enter gets the "PASSWORD: " prompt, the access word and CR get
//     NEGO_START; a wrong word sends the system back to waiting for Enter;
//   packet phase: PASSWORD_REQ, SERVICE_REQ, VERSION_REQ, DATABASE_INF and START_REQ are answered,
//     each START_ACK is followed by the data step, SERVICE_END_INF ends the job;
//   the upgrade service (0x11): START_REQ, the boot-ROM CHECKSUM_INF (after whose ACK the image
//     comes), the image CHECKSUM_INF (ACK when the sum of the image received is the one asked),
//     RESTART_REQ (the image comes again) and FLASH_UP_REQ.
// The system answers a request only in order: nothing is served before the password is confirmed,
// no block before a service is granted, no data step without a confirmed block. Every step is
// recorded (SimRecord.h); the scripted fault of the run changes what is answered.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sim/SimConfig.h"
#include "sim/SimDataPath.h"
#include "sim/SimProtocol.h"
#include "sim/SimRecord.h"

class CSimImage;
class CSimLine;
class CSimStream;

class CSimSession {
public:
    CSimSession(const SimConfig& config, CSimLine& line, CSimStream& stream, CSimImage& image,
                CSimRecorder& recorder, const std::atomic<bool>& bStop, const std::atomic<bool>& bLineLossCued);

    // Runs the job until the service ends, the line goes or the system stops.
    SimSessionEnd Run();

private:
    // Text phase; true when the packet phase follows, with the bytes behind the answer pending.
    bool RunAccess();
    void RunPackets();
    // Reads one slice: the count, 0 for nothing, -1 when the job is over (m_eEnd says why).
    int ReadSlice(std::span<uint8_t> abBuffer);

    void Handle(const SimFrame& frame);
    void HandlePasswordReq(const SimFrame& frame);
    void HandleServiceReq(const SimFrame& frame);
    void HandleVersionReq();
    void HandleDatabaseInf(const SimFrame& frame);
    void HandleStartReq(const SimFrame& frame);
    void HandleServiceEndInf(const SimFrame& frame);
    void RunDataStep(uint8_t bService, SimBlock block);
    void HandleChecksumInf(const SimFrame& frame);
    void HandleRestartReq();
    void HandleFlashUpReq();
    // Takes a software image by the line's data path.
    void RunImageStep();
    // The plan of a data step of bMaxSize bytes, with the run's line faults.
    SimTransferPlan MakePlan(uint32_t dwSize);

    // The job has reached eStep: true when the system is silent from here on. Silence, once its step
    // is reached, lasts for the rest of the job.
    bool IsSilentFrom(SimStep eStep);
    void ShowPrompt();
    void SendFrame(const std::vector<uint8_t>& abFrame);
    // Writes the bytes, a byte at a time with pauses under the split fault.
    void SendBytes(std::span<const uint8_t> abBytes);

    // Every byte received goes through one of these; the access word's leak check sees all but the
    // prompt's answer.
    void NoteReceived(std::span<const uint8_t> abBytes);
    void NoteAnswerByte();
    void Record(const std::function<void(SimSessionRecord&)>& change);

    const SimConfig& m_config;
    CSimLine& m_line;
    CSimStream& m_stream;
    CSimImage& m_image;
    CSimRecorder& m_recorder;
    const std::atomic<bool>& m_bStop;
    const std::atomic<bool>& m_bLineLossCued;

    std::optional<SimSessionEnd> m_eEnd;
    bool m_bBegun = false;
    bool m_bSilenced = false;
    std::string m_strRecent;  // the last received bytes outside the answer, as long as the word
    CSimFrameReader m_reader;
    bool m_bPasswordOk = false;
    std::optional<uint8_t> m_bService;
    std::optional<SimBlock> m_pendingBlock;
    bool m_bUpgradeStarted = false;
    bool m_bImageVerified = false;
    std::vector<uint8_t> m_abImage;  // the last image taken whole
};
