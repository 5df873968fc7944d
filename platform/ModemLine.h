// Call control of one data modem: what the modem call needs of the device it dials on. The AT
// modem on a serial device (AtModemLine.h) is the one in use; tests script their own.
#pragma once

#include <string>

#include "platform/Clock.h"

// What the modem answered, as far as the call cares.
enum class ModemReply {
    None,        // nothing by the deadline
    Ok,
    Connect,     // "CONNECT" with or without a rate
    Busy,
    NoCarrier,   // "NO CARRIER", "NO ANSWER" and "NO DIALTONE": the call did not come about
    Error,
    Lost,        // the device has gone (hang-up or I/O error)
    Cancelled,   // Cancel() ended the wait
};

class CModemLine {
public:
    virtual ~CModemLine() = default;

    // Opens the device at nMaxRate bit/s and checks that a modem answers there.
    virtual bool Open(const std::string& strPath, int nMaxRate) = 0;
    // Sends the dial command for a number of dial characters only.
    virtual bool Dial(const std::string& strNumber) = 0;
    // The modem's next answer, waiting at most until deadline. Takes no byte beyond the answer's line.
    virtual ModemReply WaitReply(Clock::TimePoint deadline) = 0;
    // Any thread: ends a wait under way, and every later one, with Cancelled.
    virtual void Cancel() = 0;
    // True once the standing call has gone; looks at the device without reading from it.
    virtual bool IsCallLost() = 0;
    // Ends the call; false when the modem could not be told.
    virtual bool DropCall() = 0;
    // Closes the device; false when the close failed (the descriptor is gone either way).
    virtual bool Close() = 0;
    // The open descriptor, the call's handle; -1 when closed.
    virtual int Descriptor() const = 0;
    // Why the last Open failed, for the trace.
    virtual std::string FailureText() const = 0;
};
