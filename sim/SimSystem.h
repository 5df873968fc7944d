// The simulated telephone system, for tests and the demo: it makes its line (a pty whose slave path
// the PC opens as its COM port), then serves jobs on a thread of its own until stopped. Tests read
// what it received (SimRecord.h) and the database image it holds.
//
//     SimConfig config;
//     config.nSystemType = 3;
//     config.strAccessWord = "abcdef";
//     CSimSystem sim(config);
//     std::string strError;
//     ASSERT_TRUE(sim.Start(strError)) << strError;
//     ... the PC opens sim.Address() and runs its job ...
//     ASSERT_TRUE(sim.WaitForEndedSessions(1, 10s));
//     SimSessionRecord record = sim.LastSession();
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sim/SimConfig.h"
#include "sim/SimImage.h"
#include "sim/SimRecord.h"

class CSimLine;

class CSimSystem {
public:
    explicit CSimSystem(SimConfig config);
    // Stops the system.
    ~CSimSystem();
    CSimSystem(const CSimSystem&) = delete;
    CSimSystem& operator=(const CSimSystem&) = delete;

    // Checks the configuration, loads or makes the image, makes the line and starts serving.
    // False with the reason in strError.
    bool Start(std::string& strError);
    // Ends the job in progress (its peer is killed) and the serving thread; idempotent.
    void Stop();
    // False once the line has gone (the scripted loss) or the system was stopped.
    bool IsServing() const { return m_bServing.load(); }

    // The pty slave path the PC opens.
    std::string Address() const { return m_strAddress; }
    const SimConfig& Config() const { return m_config; }
    uint32_t BaseAddress() const { return m_image.BaseAddress(); }

    std::vector<uint8_t> Image() const { return m_image.Snapshot(); }
    std::vector<uint8_t> ReadImage(uint32_t dwAddress, uint32_t dwSize) const { return m_image.Read(dwAddress, dwSize); }

    bool WaitForEndedSessions(size_t nCount, SimMilliseconds timeout) const {
        return m_recorder.WaitForEndedSessions(nCount, timeout);
    }
    // Waits until test(the job in progress, or the last ended one) holds.
    bool WaitForSession(const std::function<bool(const SimSessionRecord&)>& test, SimMilliseconds timeout) const {
        return m_recorder.WaitForLatest(test, timeout);
    }
    std::vector<SimSessionRecord> EndedSessions() const { return m_recorder.EndedSessions(); }
    // The job in progress, or the last ended one.
    SimSessionRecord LastSession() const { return m_recorder.LatestSession(); }
    // With SimConfig::bLineLossOnCue: the line goes once the data step has reached its fault point
    // and this has been called (in either order); the cue holds for the later jobs of the run too.
    void CueLineLoss() { m_bLineLossCued = true; }
    // USB line: the setup packets of the last job, and its frames that none announced.
    uint64_t UsbSetupPackets() const;
    uint64_t UsbUnannouncedFrames() const;

private:
    void Serve();

    const SimConfig m_config;
    CSimImage m_image;
    CSimRecorder m_recorder;
    std::unique_ptr<CSimLine> m_pLine;
    std::string m_strAddress;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bServing{false};
    std::atomic<bool> m_bLineLossCued{false};
    std::thread m_thread;
};
