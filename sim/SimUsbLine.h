// The USB line of the simulated system: the USB device, served on a local SOCK_SEQPACKET endpoint
// (the path the PC's driver library connects to). Each socket message is one USB transfer: a kind
// byte (0x01 data, 0x02 setup packet, 0x03 removal notice), then its bytes. Each accepted
// connection is one job.
//
// A relay thread stands between the PC's connection and the job's stream (one end of a socket
// pair, so the session reads and writes plain messages):
//   text phase: the PC's terminal-character frames 02 14 10 <count> <characters> 03 reach the
//     session as their characters, and the session's text goes out in such frames;
//   packet phase (from the first frame either side sends that is not terminal): every message
//     passes unchanged, one transfer each; the system's bytes go out in transfers of at most 4096.
// Setup packets are taken off by the relay, which counts them and checks that each announces the
// length of the frame that follows.
//
// Scripted faults of the line: usb-split-prompt, usb-len-too-long (VERSION_INF's LEN is raised),
// usb-removed-at-access (when Enter arrives), usb-removed-at-negotiation (when PASSWORD_REQ
// arrives), and line-lost-close (part-way through the data step). A removal sends the notice and
// closes the connection.
#pragma once

#include <atomic>
#include <deque>
#include <vector>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "sim/SimLine.h"
#include "sim/SimStream.h"
#include "sim/SimUsbDataPath.h"

class CSimUsbLine final : public CSimLine {
public:
    explicit CSimUsbLine(const SimConfig& config);
    ~CSimUsbLine() override;

    bool Open(std::string& strError);
    std::string Address() const override { return m_config.strUsbEndpoint; }
    bool HasAccessWord() const override { return true; }
    CSimStream* WaitForPeer(SimMilliseconds timeout) override;
    void EndJob(SimSessionEnd eEnd) override;
    void Drop() override;
    CSimDataPath& DataPath() override { return m_dataPath; }
    uint64_t SetupPackets() const override { return m_nSetupPackets.load(); }
    uint64_t UnannouncedFrames() const override { return m_nUnannounced.load(); }

private:
    void Relay();
    void FromPc(const uint8_t* pMessage, int nLength);
    void FromSystem(const uint8_t* pBytes, int nLength);
    bool SendToPc(uint8_t byKind, const uint8_t* pBytes, int nLength);
    void Remove();
    void StopRelay();

    const SimConfig m_config;
    int m_listenFd = -1;
    int m_pcFd = -1;
    int m_relayFd = -1;  // the relay's end of the job's socket pair
    std::unique_ptr<CSimStream> m_pStream;
    std::thread m_relay;
    std::atomic<bool> m_bStopRelay{false};
    std::atomic<bool> m_bRemoveRequested{false};
    bool m_bRemoved = false;
    // The PC's messages not yet taken by the job's stream: the relay never blocks on it, so the
    // system's answers keep flowing while the job is busy elsewhere.
    std::deque<std::vector<uint8_t>> m_toSystem;
    bool m_bPcPackets = false;
    bool m_bSystemPackets = false;
    int m_nAnnounced = -1;  // the frame length the last setup packet announced
    std::atomic<uint64_t> m_nSetupPackets{0};
    std::atomic<uint64_t> m_nUnannounced{0};
    CSimUsbDataPath m_dataPath;
};

std::unique_ptr<CSimLine> MakeSimUsbLine(const SimConfig& config, std::string& strError);
