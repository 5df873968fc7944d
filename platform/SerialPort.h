// CSerialPort: the link object of the serial and modem links, on a POSIX terminal device.
//
// Open maps the port text ("1" for COM1) to a device, opens it exclusively, and sets the line raw:
// 8 data bits, no parity, 1 stop bit, no flow control in either direction, modem lines ignored
// (CLOCAL); on the modem link it takes over a copy of the call's descriptor instead and keeps the
// call's rate. A write waits until every byte has gone out, at most the write time-out; a read
// takes only what has arrived. Modem-line controls are optional: ptys have none.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Clock.h"

// What the port needs of the job that opens it, and where its set-up lines go. The link layer puts
// the job's own in place; without one a port is a plain serial port at no known rate that logs
// nothing.
class CSerialPortJob {
public:
    virtual ~CSerialPortJob() = default;
    virtual bool IsModemLink() const = 0;
    // The modem call's descriptor; -1 while no call stands.
    virtual int ModemDescriptor() const = 0;
    // The rate of a baud index, bit/s; 0 for no such index.
    virtual int BaudRateOf(int nBaudIndex) const = 0;
    virtual void StatusLine(const std::string& strLine) const = 0;
    virtual void TraceLine(const std::string& strLine) const = 0;
};

// Any thread; the job must outlive every port. Returns the job that was in place.
const CSerialPortJob* SetSerialPortJob(const CSerialPortJob* pJob);

class CSerialPort {
public:
    static constexpr Milliseconds kWriteTimeout{1000};

    CSerialPort();
    // Closes a port that is still open.
    virtual ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // Opens "COM<port text>" with the job's rate of nBaudIndex (the modem link keeps the call's
    // rate). A port that opens but cannot be set up is closed again. Logs through the job.
    bool Open(const std::string& strPortText, int nBaudIndex);
    // Drains and releases the port. Always true; nothing happens when it is not open.
    bool Close();

    // True when every byte went out within the write time-out.
    bool Write(const uint8_t* pBytes, int nCount);
    // Takes up to nCount bytes that have arrived; 0 when none wait (never waits).
    int Read(uint8_t* pBuffer, int nCount);
    // Bytes waiting in the driver's input queue.
    int PendingInput();
    // Waits until input is waiting or the time-out has passed; true when input waits.
    bool WaitForInput(Milliseconds timeout);
    // Drop what the driver holds in its input or output buffer.
    void PurgeRx();
    void PurgeTx();

    bool SetTimeouts();
    bool SetState(int nBaudIndex);

    bool IsOpen() const { return m_bOpen; }
    // The port's descriptor (-1 when not open).
    int Descriptor() const { return m_idComDev; }

    // The device of "COM<n>": the profile's "COMConfiguration" key "COM<n>" when it holds a path,
    // else /dev/ttyS<n-1>. Empty for a port text that is not a number from 1.
    static std::string DevicePathOf(const std::string& strPortText);

private:
    void CloseDescriptor();

    bool m_bOpen = false;  // Open got a descriptor (set before the line settings are tried)
    int m_idComDev = -1;   // the descriptor; -1 when the open failed
    bool m_bModemLink = false;
};
