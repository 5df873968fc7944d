// What a run of the simulated system is: the model, its version text and database image, the
// secrets it checks, and at most one scripted fault.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

using SimMilliseconds = std::chrono::milliseconds;

// Scripted faults, one per run; each applies to every job of the run.
enum class SimFault {
    None,
    NoNegoStart,       // the access word is taken, but NEGO_START never follows
    WrongPassword,     // every PASSWORD_REQ gets PASSWORD_NACK
    RefuseService,     // every SERVICE_REQ gets SERVICE_NACK
    Silence,           // from SimConfig::eSilentStep on, nothing is answered
    ForeignVersion,    // VERSION_INF carries another model's version text
    Garbage,           // noise bytes (never an STX) go out before every frame
    StxNoise,          // noise holding an STX (55 AA 02 99) goes out a moment before every frame
    SplitBytes,        // the prompt and every frame go out a byte at a time, with pauses
    LineLostClose,     // part-way through the first data step the line goes: the pty master closes
    LineLostKillPeer,  // part-way through each data step the lrzsz peer is killed
    PeerAborts,        // part-way through each data step the lrzsz peer is killed, and ZABORT goes out in its name
    Echo,              // every byte of the text phase (Enter, the access word) is echoed back
    // LAN line only (LineLostClose there closes the control connection part-way through the data).
    ConnectRefused,       // nothing listens on port 5002: every connect is refused
    NoAnswer,             // port 5002 never answers a connect (its queue is full)
    DataClosedEarly,      // the fast path's data connection closes half-way through the block
    DataClosedAfterLast,  // the data connection closes right after the block's last byte
    // The upgrade service.
    AlwaysNack,     // every image CHECKSUM_INF gets CHECKSUM_NACK
    NoBootAnswer,   // the boot-ROM CHECKSUM_INF is never answered
    BootNack,       // the boot-ROM CHECKSUM_INF gets CHECKSUM_NACK
    NoFlashUpAck,   // FLASH_UP_REQ is never answered
    NoRestartAck,   // every image CHECKSUM_INF gets CHECKSUM_NACK, and RESTART_REQ is never answered
    ClosedAtVerify, // the line goes when the image CHECKSUM_INF arrives, unanswered
    // The upgrade service, ISDN line only (there AlwaysNack, NoFlashUpAck and ForeignVersion apply too).
    NackOnce,         // the first image CHECKSUM_INF gets CHECKSUM_NACK, the next ones their verdict
    WrongRestartAck,  // RESTART_ACK carries 0x11 instead of the requested 0x10
    // USB line only (LineLostClose there is the device's removal part-way through the data step).
    UsbSplitPrompt,          // the prompt comes in two terminal frames, "PASS" and "WORD: "
    UsbLenTooLong,           // VERSION_INF's LEN says more bytes than its frame has
    UsbRemovedAtAccess,      // the device goes when Enter arrives
    UsbRemovedAtNegotiation, // the device goes when PASSWORD_REQ arrives
    UsbShortRead,            // one piece of a fast download is 512 bytes long
};

// The steps at which silence can begin, in the order a job meets them.
enum class SimStep {
    Prompt,    // Enter is never answered
    Access,    // the prompt is shown, then nothing
    Password,  // PASSWORD_REQ and everything after
    Service,
    Version,
    Database,
    Start,
    Data,      // START_ACK goes out, but no ZMODEM peer runs
};

// Where jobs come from. The serial line is a pty whose slave the PC opens as its COM port; the LAN
// line listens on ports 5002 and 9777 of a loopback address (SimTcpLine.h).
// The modem line is a pty too, with a simulated AT modem in front of the system: it answers the
// PC's commands until a dial, then the system speaks on the call (SimModemLine.h).
// The USB line serves the device on a local SOCK_SEQPACKET endpoint (SimUsbLine.h).
enum class SimLinkKind { Serial, Lan, Modem, Usb };

// What the simulated modem answers to a dial command.
enum class SimModemAnswer {
    Connect,    // "CONNECT 38400", then the call carries the system's session
    Busy,       // "BUSY"
    NoCarrier,  // "NO CARRIER"
    Silence,    // nothing at all
};

struct SimConfig {
    SimLinkKind eLink = SimLinkKind::Serial;
    std::string strLanAddress;  // LAN line: the address of 127.0.0.0/8 the system listens on
    SimModemAnswer eModemAnswer = SimModemAnswer::Connect;  // modem line: the answer to a dial
    SimMilliseconds promptPause{1500};  // modem line: from CONNECT to the system's first prompt
    std::string strUsbEndpoint; // USB line: the socket path the device is served on
    int nSystemType = 3;
    std::string strVersion;    // empty: the model's default text
    std::string strImageFile;  // raw database image; empty: pseudo-random content from dwImageSeed
    uint32_t dwImageSeed = 1;
    std::string strAccessWord;  // six lower-case letters: the answer the prompt expects
    std::optional<std::array<uint8_t, 4>> adminPassword;  // none: the system has no password
    SimFault eFault = SimFault::None;
    SimStep eSilentStep = SimStep::Access;
    uint32_t dwLineLostAfter = 0;  // data-step bytes before the line goes; 0: half the block
                                   // (an image: 0 is 1 byte; its size is not known ahead)
    // line-lost-close: the data step holds at its fault point until CSimSystem::CueLineLoss(), and
    // the line goes then. A test cues the loss from what the PC shows, so that it lands at a known
    // point of the PC's job whatever the speed of the two sides.
    bool bLineLossOnCue = false;
    SimMilliseconds splitPause{10};
    SimMilliseconds peerTimeLimit{120000};  // the longest an lrzsz peer may run
    // A download's sender starts this long after START_ACK. The PC listens for the sender's first
    // ZRQINIT only once its data step has begun, and sends nothing until it has seen one, while sz
    // repeats a ZRQINIT only after 10 s; so the first one should not come too early.
    SimMilliseconds senderStartPause{1000};
    std::string strScratchDir;               // where lrzsz runs; empty: the system's temp folder
    bool bPeerDiagnostics = false;           // lrzsz's own messages go to stderr
};

// Empty when the configuration can run; otherwise what is wrong with it.
std::string ValidateSimConfig(const SimConfig& config);
// The version text the system reports (the configured one, or the model's default).
std::string SimVersionText(const SimConfig& config);
bool IsValidSimAccessWord(const std::string& strWord);

// Names for the command line: "no-nego-start", "silence", ... and "prompt", "access", ...
std::optional<SimFault> ParseSimFault(const std::string& strName);
std::optional<SimStep> ParseSimStep(const std::string& strName);
const char* SimFaultName(SimFault eFault);
const char* SimStepName(SimStep eStep);
std::optional<SimModemAnswer> ParseSimModemAnswer(const std::string& strName);
