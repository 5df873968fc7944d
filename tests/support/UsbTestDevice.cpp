#include "tests/support/UsbTestDevice.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>

#include "platform/Profile.h"
#include "tests/support/PollUntil.h"

int ListenUsbEndpoint(const std::string& strPath) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    strPath.copy(address.sun_path, sizeof(address.sun_path) - 1);
    const int nFd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (::bind(nFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(nFd, 2) != 0) {
        ::close(nFd);
        return -1;
    }
    return nFd;
}

bool HasUsbCaller(int nListenFd) {
    pollfd poller{nListenFd, POLLIN, 0};
    return ::poll(&poller, 1, 0) == 1;
}

std::vector<uint8_t> UsbData(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> message(1 + bytes.size(), 0x01);
    std::copy(bytes.begin(), bytes.end(), message.begin() + 1);
    return message;
}

CTestUsbDevice::CTestUsbDevice(const std::string& strPath, bool bSetEndpoint) : m_listenFd(ListenUsbEndpoint(strPath)) {
    EXPECT_GE(m_listenFd, 0) << strPath;
    if (bSetEndpoint) {
        GetProfile().WriteProfileString("USBConfiguration", "Endpoint", strPath);
    }
}

CTestUsbDevice::~CTestUsbDevice() {
    CloseConnection();
    ::close(m_listenFd);
}

void CTestUsbDevice::Accept() { m_fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC); }

void CTestUsbDevice::Send(const std::vector<uint8_t>& message) {
    ::send(m_fd, message.data(), message.size(), MSG_NOSIGNAL);
}

std::vector<uint8_t> CTestUsbDevice::Receive() {
    std::vector<uint8_t> message(8192);
    const ssize_t n = ::recv(m_fd, message.data(), message.size(), 0);
    message.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return message;
}

std::vector<uint8_t> CTestUsbDevice::ReceiveWithin(int nTimeoutMs) {
    pollfd poller{m_fd, POLLIN, 0};
    if (::poll(&poller, 1, nTimeoutMs) != 1) {
        return {};
    }
    return Receive();
}

void CTestUsbDevice::CloseConnection() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool CTestUsbDevice::Remove(UsbHandle hDriver) {
    CloseConnection();
    uint8_t abProbe[1];
    return PollUntil([&] { return usbdrv::Read(hDriver, abProbe, 0) == -1; });
}
