// The maintenance protocol's frames as the telephone system sees them: the packet codes, the frames
// the system sends, and the reader that cuts the PC's frames out of the received bytes.
//
// A frame is STX, class, type, an optional LEN byte with LEN data bytes, ETX. There is no checksum
// and no escaping, so the reader tells a frame's end from the LEN byte of the packets that carry
// data, never from the first ETX it meets. The names carry a SIM_ prefix so that a test that links
// the simulated system beside the PC's engine sees no clash with the engine's own names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

enum : uint8_t { SIM_STX = 0x02, SIM_ETX = 0x03 };

// Frame classes.
enum : uint8_t {
    SIM_CLASS_NEGO = 0x10,
    SIM_CLASS_TERMINAL = 0x14,
    SIM_CLASS_PACKET_FAIL = 0xEE,
    SIM_CLASS_SERVICE_END = 0xFF,
};

// Service codes: the data of SERVICE_REQ and START_REQ, and the class of a service's own packets.
enum : uint8_t { SIM_SVC_UPGRADE = 0x11, SIM_SVC_UPLOAD = 0x12, SIM_SVC_DOWNLOAD = 0x13 };

// Types of the negotiation class.
enum : uint8_t {
    SIM_NEGO_START = 0x10,
    SIM_SERVICE_REQ = 0x11,
    SIM_SERVICE_ACK = 0x12,
    SIM_SERVICE_NACK = 0x13,
    SIM_VERSION_REQ = 0x14,
    SIM_VERSION_INF = 0x15,
    SIM_START_REQ = 0x16,
    SIM_START_ACK = 0x17,
    SIM_PASSWORD_REQ = 0x18,
    SIM_PASSWORD_ACK = 0x19,
    SIM_PASSWORD_NACK = 0x20,
    SIM_DATABASE_INF = 0x21,
    SIM_DATABASE_RES = 0x22,
};

// Types of the upgrade service's class (0x11), and the ids and data they carry.
enum : uint8_t {
    SIM_CHECKSUM_INF = 0x10,
    SIM_CHECKSUM_ACK = 0x11,
    SIM_CHECKSUM_NACK = 0x12,
    SIM_RESTART_REQ = 0x13,
    SIM_RESTART_ACK = 0x14,
    SIM_FLASH_UP_REQ = 0x18,
    SIM_FLASH_UP_ACK = 0x19,
};
enum : uint8_t { SIM_CHECKSUM_ID_BOOT = 0x10, SIM_CHECKSUM_ID_IMAGE = 0x11, SIM_RESTART_DATA_UPGRADE = 0x10 };
// The largest software image the system takes.
inline constexpr uint32_t kSimMaxImageSize = 16u * 1024 * 1024;

// Type of the service-end class.
enum : uint8_t { SIM_SERVICE_END_INF = 0x10 };

// The longest data a frame can carry (LEN is one byte).
inline constexpr size_t kSimMaxFrameData = 255;

struct SimFrame {
    uint8_t bClass = 0;
    uint8_t bType = 0;
    std::vector<uint8_t> abData;

    bool Is(uint8_t bWantClass, uint8_t bWantType) const { return bClass == bWantClass && bType == bWantType; }
};

// A frame without data: STX, class, type, ETX.
std::vector<uint8_t> BuildSimFrame(uint8_t bClass, uint8_t bType);
// A frame with a LEN byte; abData holds at most kSimMaxFrameData bytes (more is cut off).
std::vector<uint8_t> BuildSimFrame(uint8_t bClass, uint8_t bType, std::span<const uint8_t> abData);

// Big-endian 32-bit numbers, as the frames carry them.
uint32_t ReadSimBigEndian32(std::span<const uint8_t> abBytes);
void AppendSimBigEndian32(std::vector<uint8_t>& abOut, uint32_t dwValue);

// Cuts frames out of the bytes the PC sends. Bytes before an STX are noise and dropped. An STX whose
// class is unknown, or whose frame does not end where its shape says, is dropped with its STX, and the
// scan starts again at the next STX, so a stray byte never hides a later frame.
class CSimFrameReader {
public:
    void Append(std::span<const uint8_t> abBytes);
    // The next whole frame, when one is pending.
    std::optional<SimFrame> Next();
    // True while the bytes at the front begin a frame that is not yet whole.
    bool HasPartialFrame() const;
    // Gives up on the partial frame at the front (its sender has gone quiet): drops its STX.
    void DropPartialFrame();
    size_t PendingCount() const { return m_abPending.size(); }
    // Bytes dropped as noise so far.
    size_t NoiseCount() const { return m_nNoise; }

private:
    void DropFront(size_t nCount);

    std::deque<uint8_t> m_abPending;
    size_t m_nNoise = 0;
};
