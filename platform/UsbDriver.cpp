#include "platform/UsbDriver.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Format.h"
#include "platform/FrontEnd.h"
#include "platform/Profile.h"

namespace usbdrv {
namespace {

constexpr const char* kSectionUsb = "USBConfiguration";
constexpr const char* kKeyEndpoint = "Endpoint";
constexpr const char* kEndpointName = "tkx-usb-device";
constexpr int kPollSliceMs = 50;
// The longest real-time slice of a write's wait for room: its bound is on the process clock, which
// a test may drive, so the wait looks at the clock (and the removal) again at least this often.
constexpr int kSendSliceMs = 10;

// One received transfer; nLength is its length on the wire, above the bytes kept when it was cut.
struct Transfer {
    std::vector<uint8_t> abBytes;
    int nLength = 0;
};

// One open handle: the socket, the transfers that arrived, and whether the device went.
class CDevice {
public:
    CDevice(int nFd, UsbTraceSink trace) : m_nFd(nFd), m_trace(std::move(trace)), m_reader([this] { ReadLoop(); }) {}
    ~CDevice() {
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_bStop = true;
        }
        m_room.notify_all();
        m_reader.join();
        ::close(m_nFd);
    }

    int Take(uint8_t* pBuffer, int nLength) {
        Transfer transfer;
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            if (m_received.empty()) {
                return m_bRemoved ? -1 : 0;
            }
            transfer = std::move(m_received.front());
            m_received.pop_front();
        }
        m_room.notify_all();
        const int nKept = static_cast<int>(transfer.abBytes.size());
        if (transfer.nLength > nKept) {
            Trace(FormatText("USB transfer of %d bytes cut to %d", transfer.nLength, nKept));
            return -1;
        }
        std::memcpy(pBuffer, transfer.abBytes.data(), static_cast<size_t>(std::min(nKept, nLength)));
        return nKept;
    }

    int Queued() {
        std::lock_guard<std::mutex> guard(m_mutex);
        return static_cast<int>(m_received.size());
    }

    // One message out. While the device takes nothing the send waits in short slices, looking at
    // the removal between them, and gives up after kUsbWriteWait: a device held back by reads
    // that never come stops reading too, and would hold the write for ever.
    int Send(uint8_t byKind, const uint8_t* pBytes, int nLength) {
        if (IsRemoved()) {
            return -1;
        }
        std::vector<uint8_t> message(static_cast<size_t>(nLength) + 1);
        message[0] = byKind;
        std::memcpy(message.data() + 1, pBytes, static_cast<size_t>(nLength));
        const Clock::TimePoint tGiveUp = ClockNow() + kUsbWriteWait;
        for (;;) {
            const ssize_t nSent = ::send(m_nFd, message.data(), message.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (nSent == static_cast<ssize_t>(message.size())) {
                return nLength;
            }
            if (nSent >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                MarkRemoved();
                return -1;
            }
            if (IsRemoved()) {
                return -1;
            }
            if (ClockNow() >= tGiveUp) {
                Trace(FormatText("USB device took no transfer for %lld ms: treated as removed",
                                 static_cast<long long>(kUsbWriteWait.count())));
                MarkRemoved();
                return -1;
            }
            pollfd pfd{m_nFd, POLLOUT, 0};
            ::poll(&pfd, 1, kSendSliceMs);
        }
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
    void Trace(const std::string& strLine) {
        if (m_trace) {
            m_trace(strLine);
        }
    }

    bool IsReading() {
        std::lock_guard<std::mutex> guard(m_mutex);
        return !m_bStop && !m_bRemoved;
    }

    // While kUsbMaxQueued transfers wait for reads, the next ones stay in the socket, whose sender
    // then waits: the queue is bounded and nothing the device sends is lost. The first time a
    // transfer is held back so, the trace says so: a device held back long enough stops reading.
    bool WaitForRoom() {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (static_cast<int>(m_received.size()) >= kUsbMaxQueued && !m_bHeldBackTold) {
            m_bHeldBackTold = true;
            lock.unlock();
            Trace(FormatText("USB device held back: %d received transfers wait for reads", kUsbMaxQueued));
            lock.lock();
        }
        m_room.wait(lock, [this] { return m_bStop || static_cast<int>(m_received.size()) < kUsbMaxQueued; });
        return !m_bStop && !m_bRemoved;
    }

    void ReadLoop() {
        std::vector<uint8_t> message(kUsbMaxTransfer + 1);
        while (IsReading()) {
            pollfd pfd{m_nFd, POLLIN, 0};
            if (::poll(&pfd, 1, kPollSliceMs) <= 0) {
                continue;
            }
            // Something waits in the socket: it is taken once the queue has room for it.
            if (!WaitForRoom()) {
                break;
            }
            // MSG_TRUNC: the result is the message's whole length, also when it did not fit.
            const ssize_t nGot = ::recv(m_nFd, message.data(), message.size(), MSG_DONTWAIT | MSG_TRUNC);
            if (nGot < 0 && (errno == EAGAIN || errno == EINTR)) {
                continue;
            }
            if (nGot <= 0 || message[0] == kUsbMsgRemoved) {
                MarkRemoved();
                break;
            }
            if (message[0] == kUsbMsgData) {
                const size_t nKept = std::min(static_cast<size_t>(nGot), message.size());
                Transfer transfer{std::vector<uint8_t>(message.begin() + 1, message.begin() + static_cast<long>(nKept)),
                                  static_cast<int>(nGot - 1)};
                std::lock_guard<std::mutex> guard(m_mutex);
                m_received.push_back(std::move(transfer));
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
    const UsbTraceSink m_trace;
    std::mutex m_mutex;
    std::condition_variable m_room;
    std::deque<Transfer> m_received;
    bool m_bRemoved = false;
    bool m_bNotified = false;
    bool m_bHeldBackTold = false;
    bool m_bStop = false;
    CFrontEnd* m_pWindow = nullptr;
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

// Without a runtime folder: the user's own folder in the temporary folder, never a bare name
// there that anyone could bind first.
std::filesystem::path PrivateTempFolder() {
    return std::filesystem::temp_directory_path() / ("tkx-" + std::to_string(::getuid()));
}

bool HasRuntimeFolder() {
    const char* szRuntime = std::getenv("XDG_RUNTIME_DIR");
    return szRuntime != nullptr && szRuntime[0] == '/';
}

std::filesystem::path DefaultEndpoint() {
    if (HasRuntimeFolder()) {
        return std::filesystem::path(std::getenv("XDG_RUNTIME_DIR")) / kEndpointName;
    }
    return PrivateTempFolder() / kEndpointName;
}

// The private folder, made with mode 0700 when missing; refused unless it is a directory (not a
// link to one) that the user owns and nobody else may enter. strWhy tells a refusal.
bool CheckPrivateFolder(const std::filesystem::path& folder, std::string& strWhy) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        strWhy = FormatText("USB device folder %s: %s", folder.c_str(), std::strerror(errno));
        return false;
    }
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) {
        strWhy = FormatText("USB device folder %s: %s", folder.c_str(), std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        strWhy = FormatText("USB device folder %s is refused: it is not a directory", folder.c_str());
        return false;
    }
    if (info.st_uid != ::getuid()) {
        strWhy = FormatText("USB device folder %s is refused: it belongs to uid %u", folder.c_str(),
                            static_cast<unsigned>(info.st_uid));
        return false;
    }
    if ((info.st_mode & 077) != 0) {
        strWhy = FormatText("USB device folder %s is refused: its mode %03o lets others in", folder.c_str(),
                            static_cast<unsigned>(info.st_mode & 0777));
        return false;
    }
    return true;
}

// The device's server must run as the user or as root: anyone else could have bound the
// endpoint to take the access word and the administrator password.
bool CheckPeer(int nFd, const std::string& strPath, std::string& strWhy) {
    ucred peer{};
    socklen_t nSize = sizeof peer;
    if (::getsockopt(nFd, SOL_SOCKET, SO_PEERCRED, &peer, &nSize) != 0) {
        strWhy = FormatText("USB device %s: its server cannot be told: %s", strPath.c_str(), std::strerror(errno));
        return false;
    }
    if (peer.uid != ::getuid() && peer.uid != 0) {
        strWhy = FormatText("USB device %s is refused: its server runs as uid %u", strPath.c_str(),
                            static_cast<unsigned>(peer.uid));
        return false;
    }
    return true;
}

// The connected socket of the device, or -1 with strWhy.
int ConnectDevice(const std::filesystem::path& endpoint, std::string& strWhy) {
    const std::string strPath = endpoint.string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (strPath.empty() || strPath.size() >= sizeof(address.sun_path)) {
        strWhy = FormatText("USB device endpoint \"%s\" is not a usable socket path", strPath.c_str());
        return -1;
    }
    if (!HasRuntimeFolder() && endpoint.parent_path() == PrivateTempFolder() &&
        !CheckPrivateFolder(endpoint.parent_path(), strWhy)) {
        return -1;
    }
    std::memcpy(address.sun_path, strPath.c_str(), strPath.size() + 1);
    const int nFd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (nFd < 0) {
        strWhy = FormatText("USB device %s: %s", strPath.c_str(), std::strerror(errno));
        return -1;
    }
    if (::connect(nFd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        strWhy = FormatText("USB device %s: %s", strPath.c_str(), std::strerror(errno));
        ::close(nFd);
        return -1;
    }
    if (!CheckPeer(nFd, strPath, strWhy)) {
        ::close(nFd);
        return -1;
    }
    return nFd;
}

}  // namespace

std::filesystem::path DeviceEndpoint() {
    const std::string strDefault = DefaultEndpoint().string();
    return GetProfile().GetProfileString(kSectionUsb, kKeyEndpoint, strDefault);
}

UsbHandle hOpenDevice(const UsbTraceSink& trace) {
    std::string strWhy;
    const int nFd = ConnectDevice(DeviceEndpoint(), strWhy);
    if (nFd < 0) {
        if (trace) {
            trace(strWhy);
        }
        return kNoUsbDevice;
    }
    std::lock_guard<std::mutex> guard(g_devicesMutex);
    const UsbHandle hDevice = g_nextHandle++;
    g_devices[hDevice] = std::make_shared<CDevice>(nFd, trace);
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

int QueuedTransfers(UsbHandle hDevice) {
    const std::shared_ptr<CDevice> pDevice = Find(hDevice);
    return pDevice == nullptr ? -1 : pDevice->Queued();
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
