// One byte stream between the simulated system and the PC: the master side of the serial line's pty,
// or (on a LAN line) a TCP connection. The descriptor is non-blocking; every wait here is bounded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "sim/SimConfig.h"

class CSimStream {
public:
    // Takes ownership of a non-blocking descriptor.
    explicit CSimStream(int fd);
    ~CSimStream();
    CSimStream(const CSimStream&) = delete;
    CSimStream& operator=(const CSimStream&) = delete;

    int Fd() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }

    // Waits at most timeout for bytes: the number read (> 0), 0 when none came, -1 when the line is
    // down (the PC closed its side, or the stream was closed).
    int Read(std::span<uint8_t> abBuffer, SimMilliseconds timeout);
    // Writes what the stream takes now: the count (0 when it is full), or -1 when the line is down.
    int WriteNow(std::span<const uint8_t> abBytes);
    // Writes every byte within timeout; false when the line is down or stays full.
    bool Write(std::span<const uint8_t> abBytes, SimMilliseconds timeout);
    void Close();

private:
    int m_fd;
    bool m_bSocket;
};
