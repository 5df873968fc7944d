#include "platform/UsbDriver.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/FrontEnd.h"
#include "platform/Profile.h"

namespace usbdrv {
namespace {

constexpr const char* kSectionUsb = "USBConfiguration";
constexpr const char* kKeyEndpoint = "Endpoint";
constexpr const char* kEndpointName = "tkx-usb-device";
constexpr int kPollSliceMs = 50;

// One open handle: the socket, the transfers that arrived, and whether the device went.
class CDevice {
public:
    explicit CDevice(int nFd) : m_nFd(nFd), m_reader([this] { ReadLoop(); }) {}
    ~CDevice() {
        m_bStop.store(true);
        m_reader.join();
        ::close(m_nFd);
    }

    int Take(uint8_t* pBuffer, int nLength) {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (m_received.empty()) {
            return m_bRemoved ? -1 : 0;
        }
        const std::vector<uint8_t> transfer = std::move(m_received.front());
        m_received.pop_front();
        const int nSize = static_cast<int>(transfer.size());
        std::memcpy(pBuffer, transfer.data(), static_cast<size_t>(std::min(nSize, nLength)));
        return nSize;
    }

    int Send(uint8_t byKind, const uint8_t* pBytes, int nLength) {
        if (IsRemoved()) {
            return -1;
        }
        std::vector<uint8_t> message(static_cast<size_t>(nLength) + 1);
        message[0] = byKind;
        std::memcpy(message.data() + 1, pBytes, static_cast<size_t>(nLength));
        const ssize_t nSent = ::send(m_nFd, message.data(), message.size(), MSG_NOSIGNAL);
        if (nSent != static_cast<ssize_t>(message.size())) {
            MarkRemoved();
            return -1;
        }
        return nLength;
    }

    void Register(CFrontEnd& window) {
        bool bNotifyNow = false;
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_pWindow = &window;
            bNotifyNow = m_bRemoved && !m_bNotified;
            m_bNotified = m_bNotified || bNotifyNow;
        }
        if (bNotifyNow) {
            window.Notify(FrontEndNotification(NotificationKind::UsbDetached));
        }
    }

    bool IsRemoved() {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_bRemoved;
    }

private:
    void ReadLoop() {
        std::vector<uint8_t> message(kUsbMaxTransfer + 1);
        while (!m_bStop.load() && !IsRemoved()) {
            pollfd pfd{m_nFd, POLLIN, 0};
            if (::poll(&pfd, 1, kPollSliceMs) <= 0) {
                continue;
            }
            const ssize_t nGot = ::recv(m_nFd, message.data(), message.size(), MSG_DONTWAIT);
            if (nGot < 0 && (errno == EAGAIN || errno == EINTR)) {
                continue;
            }
            if (nGot <= 0 || message[0] == kUsbMsgRemoved) {
                MarkRemoved();
                break;
            }
            if (message[0] == kUsbMsgData) {
                std::lock_guard<std::mutex> guard(m_mutex);
                m_received.emplace_back(message.begin() + 1, message.begin() + nGot);
            }
        }
    }

    // The device has gone: the registered window hears of it once, before the calls begin to
    // fail, so that a caller that checks the notice sees it ahead of a failed call.
    void MarkRemoved() {
        CFrontEnd* pWindow = nullptr;
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            if (m_pWindow != nullptr && !m_bNotified) {
                m_bNotified = true;
                pWindow = m_pWindow;
            }
        }
        if (pWindow != nullptr) {
            pWindow->Notify(FrontEndNotification(NotificationKind::UsbDetached));
        }
        std::lock_guard<std::mutex> guard(m_mutex);
        m_bRemoved = true;
    }

    const int m_nFd;
    std::mutex m_mutex;
    std::deque<std::vector<uint8_t>> m_received;
    bool m_bRemoved = false;
    bool m_bNotified = false;
    CFrontEnd* m_pWindow = nullptr;
    std::atomic<bool> m_bStop{false};
    std::thread m_reader;
};

std::mutex g_devicesMutex;
std::map<UsbHandle, std::shared_ptr<CDevice>> g_devices;
UsbHandle g_nextHandle = 1;

std::shared_ptr<CDevice> Find(UsbHandle hDevice) {
    std::lock_guard<std::mutex> guard(g_devicesMutex);
    const auto it = g_devices.find(hDevice);
    return it == g_devices.end() ? nullptr : it->second;
}

std::filesystem::path DefaultEndpoint() {
    const char* szRuntime = std::getenv("XDG_RUNTIME_DIR");
    if (szRuntime != nullptr && szRuntime[0] == '/') {
        return std::filesystem::path(szRuntime) / kEndpointName;
    }
    return std::filesystem::temp_directory_path() / (std::string(kEndpointName) + "-" + std::to_string(::getuid()));
}

}  // namespace

std::filesystem::path DeviceEndpoint() {
    const std::string strDefault = DefaultEndpoint().string();
    return GetProfile().GetProfileString(kSectionUsb, kKeyEndpoint, strDefault);
}

UsbHandle hOpenDevice() {
    const std::string strPath = DeviceEndpoint().string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (strPath.empty() || strPath.size() >= sizeof(address.sun_path)) {
        return kNoUsbDevice;
    }
    std::memcpy(address.sun_path, strPath.c_str(), strPath.size() + 1);
    const int nFd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (nFd < 0) {
        return kNoUsbDevice;
    }
    if (::connect(nFd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(nFd);
        return kNoUsbDevice;
    }
    std::lock_guard<std::mutex> guard(g_devicesMutex);
    const UsbHandle hDevice = g_nextHandle++;
    g_devices[hDevice] = std::make_shared<CDevice>(nFd);
    return hDevice;
}

int CloseDevice(UsbHandle hDevice) {
    std::shared_ptr<CDevice> pDevice;
    {
        std::lock_guard<std::mutex> guard(g_devicesMutex);
        const auto it = g_devices.find(hDevice);
        if (it == g_devices.end()) {
            return -1;
        }
        pDevice = std::move(it->second);
        g_devices.erase(it);
    }
    return 0;
}

int ReadWithSetupPacket(UsbHandle hDevice, uint8_t* pBuffer, int nLength, uint8_t* /*pSetup*/) {
    return Read(hDevice, pBuffer, nLength);
}

int Read(UsbHandle hDevice, uint8_t* pBuffer, int nLength) {
    const std::shared_ptr<CDevice> pDevice = Find(hDevice);
    if (pDevice == nullptr || pBuffer == nullptr || nLength < 0) {
        return -1;
    }
    return pDevice->Take(pBuffer, nLength);
}

int WriteWithSetupPacket(UsbHandle hDevice, const uint8_t* pBuffer, int nLength) {
    return Write(hDevice, pBuffer, nLength);
}

int Write(UsbHandle hDevice, const uint8_t* pBuffer, int nLength) {
    const std::shared_ptr<CDevice> pDevice = Find(hDevice);
    if (pDevice == nullptr || pBuffer == nullptr || nLength <= 0 || nLength > kUsbMaxTransfer) {
        return -1;
    }
    return pDevice->Send(kUsbMsgData, pBuffer, nLength);
}

uint32_t dwSendSetupPacket(UsbHandle hDevice, uint8_t byRequestType, uint8_t byRequest, uint16_t wValue,
                           uint16_t wIndex, uint16_t wData, uint16_t wLength) {
    const std::shared_ptr<CDevice> pDevice = Find(hDevice);
    if (pDevice == nullptr) {
        return 1;
    }
    const uint8_t abFields[10] = {byRequestType,
                                  byRequest,
                                  static_cast<uint8_t>(wValue >> 8),
                                  static_cast<uint8_t>(wValue),
                                  static_cast<uint8_t>(wIndex >> 8),
                                  static_cast<uint8_t>(wIndex),
                                  static_cast<uint8_t>(wData >> 8),
                                  static_cast<uint8_t>(wData),
                                  static_cast<uint8_t>(wLength >> 8),
                                  static_cast<uint8_t>(wLength)};
    return pDevice->Send(kUsbMsgSetup, abFields, sizeof(abFields)) == sizeof(abFields) ? 0 : 1;
}

int RegisterNotificationWindowHandle(UsbHandle hDevice, CFrontEnd& window) {
    const std::shared_ptr<CDevice> pDevice = Find(hDevice);
    if (pDevice == nullptr) {
        return -1;
    }
    pDevice->Register(window);
    return 0;
}

}  // namespace usbdrv
