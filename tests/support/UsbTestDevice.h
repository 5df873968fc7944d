// The device end of the USB driver library, for tests: a SOCK_SEQPACKET listener on a path that
// accepts the driver's connection and exchanges raw messages (a kind byte, then the bytes) with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/UsbDriver.h"

// A listening socket on the path, or -1.
int ListenUsbEndpoint(const std::string& strPath);
// Whether a connection waits on the listening socket.
bool HasUsbCaller(int nListenFd);
// A data transfer's message: kind byte 0x01, then the bytes.
std::vector<uint8_t> UsbData(const std::vector<uint8_t>& bytes);

class CTestUsbDevice {
public:
    // Names its path as the profile's [USBConfiguration] Endpoint unless bSetEndpoint is false.
    explicit CTestUsbDevice(const std::string& strPath, bool bSetEndpoint = true);
    ~CTestUsbDevice();
    CTestUsbDevice(const CTestUsbDevice&) = delete;
    CTestUsbDevice& operator=(const CTestUsbDevice&) = delete;

    bool HasCaller() const { return HasUsbCaller(m_listenFd); }
    void Accept();
    void Send(const std::vector<uint8_t>& message);
    // The next message; empty when the connection has closed.
    std::vector<uint8_t> Receive();
    // The next message, or empty when none came within nTimeoutMs.
    std::vector<uint8_t> ReceiveWithin(int nTimeoutMs);
    void CloseConnection();
    // The device goes (its connection closes); true once the driver has seen it on hDriver, as a
    // read there fails. The probe takes a transfer that still waits, so call it with none waiting.
    bool Remove(UsbHandle hDriver);

private:
    int m_listenFd = -1;
    int m_fd = -1;
};
