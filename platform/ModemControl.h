// The calls an AT modem line makes on its device besides reads and writes: the open, carrier
// detect (DCD) and DTR. A device without modem lines (a pty) reads NoLines. Tests put their own in
// place to script what the lines do, which a pty cannot.
#pragma once

#include <memory>
#include <string>

enum class CarrierState {
    High,
    Low,
    NoLines,  // the device has no modem lines
    Failed,   // the device did not answer: it has gone
};

class CModemControl {
public:
    virtual ~CModemControl() = default;

    // Opens the device for reading and writing, non-blocking: the descriptor, or -errno.
    virtual int OpenDevice(const std::string& strPath) = 0;
    virtual CarrierState Carrier(int fd) = 0;
    // False when DTR could not be lowered.
    virtual bool LowerDtr(int fd) = 0;
};

// The device's own calls (open and the terminal's modem-line ioctls).
std::unique_ptr<CModemControl> MakeDeviceModemControl();
