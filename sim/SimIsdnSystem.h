// The simulated telephone system behind a simulated ISDN controller: it answers the PC's frames,
// each one DATA_B3 block, as the system's ISDN maintenance port does. It sends NEGO_START when the
// B channel comes up, checks the password, answers service, version, DATABASE_INF and START_REQ,
// takes an upload's data packets into its image (DATA_ACK, or DATA_NACK for a bad sum) and sends a
// download's packets one at a time (the PC's DATA_NACK asks for a packet, its DATA_ACK for the next).
// In the upgrade service (0x11) it takes the image's packets, checks the image's CHECKSUM_INF
// against the sum of what it took, starts a new image on RESTART_REQ and flashes a verified image
// on FLASH_UP_REQ. Fault knobs make it misbehave the ways a system or a line can.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sim/SimCapiController.h"
#include "sim/SimConfig.h"
#include "sim/SimImage.h"
#include "sim/SimModels.h"

struct SimIsdnFaults {
    bool bServiceNack = false;                   // SERVICE_NACK instead of SERVICE_ACK
    std::set<uint8_t> packetFailOnce;            // request types answered once with PACKET_FAIL
    bool bOversizeDatabaseRes = false;           // DATABASE_RES one byte too long
    std::optional<uint32_t> silentFromPacket;    // data packets from this number on get no answer
    std::optional<uint32_t> badSumPacket;        // download: this packet goes once with a wrong sum
    std::optional<uint32_t> duplicatePacket;     // download: after its ACK this packet comes again once
    std::optional<uint32_t> outOfOrderPacket;    // download: asked for it, the next one comes once
    std::optional<uint32_t> doubledPacket;       // download: this packet comes twice in a row once
    bool bAnswerOnlyNewAcks = false;             // download: a DATA_ACK of a packet already answered is ignored
    std::optional<uint32_t> clearCallAtPacket;   // the line goes when this packet is sent or received
    std::optional<uint32_t> vanishAtPacket;      // the host goes away as the PC's packet of this number arrives
    bool bNackEveryPacket = false;               // upload: every data packet is refused
    bool bSilentDownload = false;                // download: no data packet is ever sent
    // Requests, as class and type, that get no answer; and the one at whose arrival the line goes.
    std::set<std::pair<uint8_t, uint8_t>> unansweredRequests;
    std::optional<std::pair<uint8_t, uint8_t>> clearCallAtRequest;
    int nChecksumNacks = 0;                      // upgrade: the first image checks get CHECKSUM_NACK
    bool bWrongChecksumId = false;               // upgrade: CHECKSUM_ACK/NACK carry the boot ROM's id
    bool bWrongRestartData = false;              // upgrade: RESTART_ACK carries 0x11, not 0x10
    bool bNoFlashUpAck = false;                  // upgrade: FLASH_UP_REQ is never answered
};

struct SimIsdnRecord {
    std::vector<uint8_t> abPassword;  // the password bytes of the last PASSWORD_REQ
    int nDataPackets = 0;             // DATA_PC packets received
    int nDataNacksForFirst = 0;       // download: the PC's DATA_NACKs for packet 0
    std::vector<uint32_t> acksReceived;  // download: the numbers the PC acknowledged
    std::vector<uint32_t> nacksReceived; // download: the numbers the PC refused
    bool bServiceEnded = false;
    uint8_t byServiceEndService = 0;
    uint8_t byRestartFlag = 0;
    // The upgrade service.
    std::vector<uint8_t> abUpgradeImage;  // the image as taken since START_REQ or the last RESTART_REQ
    std::set<uint8_t> dataPcClasses;      // the class bytes of every DATA_PC received
    size_t nLastDataLength = 0;           // the data length of the last DATA_PC taken
    int nImageTransfers = 0;              // DATA_PC packets numbered 0 taken
    int nChecksumInfs = 0;
    std::vector<uint8_t> restartData;     // the data byte of each RESTART_REQ
    int nFlashUpReqs = 0;
    bool bFlashed = false;                // FLASH_UP_REQ came for a verified image
};

class CSimIsdnSystem {
public:
    // Attaches to the controller: its answer and B3 hooks are this system's until it is destroyed.
    CSimIsdnSystem(CSimCapiController& controller, int nSystemType, uint32_t dwSeed);
    ~CSimIsdnSystem();
    CSimIsdnSystem(const CSimIsdnSystem&) = delete;
    CSimIsdnSystem& operator=(const CSimIsdnSystem&) = delete;

    SimIsdnFaults faults;
    std::string strVersion;                      // the VERSION_INF text
    std::vector<uint8_t> abPassword;             // expected password bytes; empty: any
    // How the host that serves this system goes away at once, answering nothing more (the remote
    // CAPI server sets it); the vanishAtPacket cue calls it.
    std::function<void()> vanish;

    const SimIsdnRecord& Record() const { return m_record; }
    void ClearRecord() { m_record = SimIsdnRecord{}; }
    const CSimImage& Image() const { return m_image; }
    uint32_t BaseAddress() const { return m_image.BaseAddress(); }

private:
    std::vector<SimBytes> Answer(const SimBytes& block);
    std::vector<SimBytes> AnswerNego(const SimBytes& block);
    std::vector<SimBytes> AnswerDataPacket(const SimBytes& block);
    std::vector<SimBytes> AnswerAck(const SimBytes& block);
    std::vector<SimBytes> AnswerUpgrade(const SimBytes& block);
    void TakeImagePacket(const SimBytes& block, uint32_t dwNumber, size_t nLength);
    SimBytes DataPacket(uint32_t dwNumber) const;
    uint32_t PacketCount() const;

    CSimCapiController& m_controller;
    CSimImage m_image;
    SimIsdnRecord m_record;
    uint8_t m_byService = 0;
    uint32_t m_dwBlockAddress = 0;
    uint32_t m_dwBlockSize = 0;
    std::optional<uint32_t> m_lastAcked;  // download: the highest packet number acknowledged
    bool m_bImageVerified = false;
};

// The run's scripted fault as the ISDN system's knobs (faults that concern no ISDN job change
// nothing), and the version text it reports.
void ApplySimFault(CSimIsdnSystem& system, SimFault eFault, int nSystemType);

// The system's own reading of the data packet: the 16-bit sum of bytes 0-1032.
uint16_t SimDataPcSum(const SimBytes& packet);
