#include "platform/SerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/DeviceOpenError.h"
#include "platform/Format.h"
#include "platform/ProfileKeys.h"
#include "platform/RawLine.h"
#include "platform/ToolTraits.h"

namespace {

class CPlainPortJob final : public CSerialPortJob {
public:
    bool IsModemLink() const override { return false; }
    int ModemDescriptor() const override { return -1; }
    int BaudRateOf(int) const override { return 0; }
    void StatusLine(const std::string&) const override {}
    void TraceLine(const std::string&) const override {}
};

const CPlainPortJob kPlainPortJob;
std::atomic<const CSerialPortJob*> g_pPortJob{&kPlainPortJob};

const CSerialPortJob& PortJob() { return *g_pPortJob.load(); }

// The handle and set-up failure lines: status lines in one tool, trace lines only in the other.
void LogPortSetupLine(const std::string& strLine) {
    if (GetToolTraits().linkTexts.bPortSetupLinesAreStatusLines) {
        PortJob().StatusLine(strLine);
    } else {
        PortJob().TraceLine(strLine);
    }
}

struct BaudEntry {
    int nRate;
    speed_t speed;
};

constexpr BaudEntry kBaudEntries[] = {
    {50, B50},       {75, B75},       {110, B110},     {134, B134},       {150, B150},       {200, B200},
    {300, B300},     {600, B600},     {1200, B1200},   {1800, B1800},     {2400, B2400},     {4800, B4800},
    {9600, B9600},   {19200, B19200}, {38400, B38400}, {57600, B57600},   {115200, B115200}, {230400, B230400},
};

int RateOf(speed_t speed) {
    for (const BaudEntry& entry : kBaudEntries) {
        if (entry.speed == speed) {
            return entry.nRate;
        }
    }
    return 0;
}

bool SpeedOf(int nRate, speed_t& speed) {
    for (const BaudEntry& entry : kBaudEntries) {
        if (entry.nRate == nRate) {
            speed = entry.speed;
            return true;
        }
    }
    return false;
}

int RemainingMs(Clock::TimePoint deadline) {
    const auto remaining = std::chrono::duration_cast<Milliseconds>(deadline - ClockNow()).count();
    return static_cast<int>(std::max<long long>(remaining, 0));
}

}  // namespace

const CSerialPortJob* SetSerialPortJob(const CSerialPortJob* pJob) {
    return g_pPortJob.exchange(pJob != nullptr ? pJob : &kPlainPortJob);
}

CSerialPort::CSerialPort() = default;

CSerialPort::~CSerialPort() { Close(); }

std::string CSerialPort::DevicePathOf(const std::string& strPortText) {
    char* pEnd = nullptr;
    errno = 0;
    const long nPort = std::strtol(strPortText.c_str(), &pEnd, 10);
    if (strPortText.empty() || *pEnd != '\0' || errno != 0 || nPort < 1 || nPort > 256) {
        return std::string();
    }
    const std::string strKey = FormatText("COM%ld", nPort);
    const std::string strConfigured = GetProfile().GetProfileString(kSectionCom, strKey, "");
    if (!strConfigured.empty()) {
        return strConfigured;
    }
    return FormatText("/dev/ttyS%ld", nPort - 1);
}

bool CSerialPort::Open(const std::string& strPortText, int nBaudIndex) {
    if (m_bOpen) {
        Close();
    }
    const CSerialPortJob& job = PortJob();
    const std::string strDevice = "COM" + strPortText;
    m_bModemLink = job.IsModemLink();
    int nError = 0;
    std::string strPath;
    if (m_bModemLink) {
        // The call keeps its own descriptor; the port works on a copy of it, so each is closed once.
        const int hModem = job.ModemDescriptor();
        m_idComDev = hModem >= 0 ? fcntl(hModem, F_DUPFD_CLOEXEC, 0) : -1;
        nError = hModem >= 0 ? errno : EBADF;
    } else {
        job.StatusLine(FormatText(".(%s, %d)", strDevice.c_str(), nBaudIndex));
        strPath = DevicePathOf(strPortText);
        m_idComDev = strPath.empty() ? -1 : ::open(strPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        nError = strPath.empty() ? ENOENT : errno;
        // A second opener (another program, or a second job) is refused while this one holds it.
        if (m_idComDev >= 0 && ioctl(m_idComDev, TIOCEXCL) != 0 && errno != ENOTTY) {
            nError = errno;
            ::close(m_idComDev);
            m_idComDev = -1;
        }
    }
    LogPortSetupLine(FormatText("COM handle [%x]", static_cast<unsigned>(m_idComDev)));
    if (m_idComDev < 0) {
        job.StatusLine(FormatText("Invalid handle (Error Code = %d)", nError));
        job.TraceLine(m_bModemLink ? FormatText("No modem call to take over: %s", std::strerror(nError))
                                   : DeviceOpenErrorText(strPath.empty() ? strDevice : strPath, nError));
        return false;
    }
    m_bOpen = true;
    tcflush(m_idComDev, TCIOFLUSH);

    if (!SetTimeouts()) {
        LogPortSetupLine("SetTimeouts ERROR");
        Close();
        return false;
    }
    if (!SetState(nBaudIndex)) {
        LogPortSetupLine("SetState Error!");
        Close();
        return false;
    }
    return true;
}

bool CSerialPort::SetTimeouts() {
    // A read returns at once with what has arrived (VMIN = VTIME = 0); the write time-out is
    // kept by Write itself.
    termios tio{};
    if (!m_bOpen || tcgetattr(m_idComDev, &tio) != 0) {
        return false;
    }
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    return tcsetattr(m_idComDev, TCSANOW, &tio) == 0;
}

bool CSerialPort::SetState(int nBaudIndex) {
    termios tio{};
    if (!m_bOpen || tcgetattr(m_idComDev, &tio) != 0) {
        return false;
    }
    PortJob().TraceLine(FormatText("BaudRate = %d", RateOf(cfgetospeed(&tio))));
    speed_t speed = cfgetospeed(&tio);
    if (!m_bModemLink && !SpeedOf(PortJob().BaudRateOf(nBaudIndex), speed)) {
        return false;
    }
    MakeRawLine(tio);
    if (cfsetispeed(&tio, speed) != 0 || cfsetospeed(&tio, speed) != 0) {
        return false;
    }
    return tcsetattr(m_idComDev, TCSANOW, &tio) == 0;
}

void CSerialPort::CloseDescriptor() {
    ::close(m_idComDev);
    m_idComDev = -1;
    m_bOpen = false;
}

bool CSerialPort::Close() {
    if (!m_bOpen) {
        return true;
    }
    // What was written goes out before the line is dropped (bounded like a write).
    const Clock::TimePoint deadline = ClockNow() + kWriteTimeout;
    int nQueued = 0;
    while (ioctl(m_idComDev, TIOCOUTQ, &nQueued) == 0 && nQueued > 0 && ClockNow() < deadline) {
        ClockSleep(Milliseconds(1));
    }
    int nDtr = TIOCM_DTR;
    ioctl(m_idComDev, TIOCMBIC, &nDtr);  // no modem lines on a pty: ENOTTY, nothing to drop
    // Output is dropped only when it did not drain: a pty reports none queued, and flushing its
    // output would discard the last frame before the far end has read it.
    tcflush(m_idComDev, nQueued > 0 ? TCIOFLUSH : TCIFLUSH);
    CloseDescriptor();
    return true;
}

bool CSerialPort::Write(const uint8_t* pBytes, int nCount) {
    if (!m_bOpen || nCount < 0) {
        return false;
    }
    const Clock::TimePoint deadline = ClockNow() + kWriteTimeout;
    int nDone = 0;
    while (nDone < nCount) {
        const ssize_t nWritten = ::write(m_idComDev, pBytes + nDone, static_cast<size_t>(nCount - nDone));
        if (nWritten > 0) {
            nDone += static_cast<int>(nWritten);
            continue;
        }
        if (nWritten < 0 && errno == EINTR) {
            continue;
        }
        if (nWritten < 0 && errno != EAGAIN) {
            return false;
        }
        const int nWaitMs = RemainingMs(deadline);
        if (nWaitMs == 0) {
            return false;
        }
        pollfd pfd{m_idComDev, POLLOUT, 0};
        if (poll(&pfd, 1, nWaitMs) < 0 && errno != EINTR) {
            return false;
        }
        if ((pfd.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            return false;
        }
    }
    // Every byte has been handed to the driver; wait until it has left the output queue.
    int nQueued = 0;
    while (ioctl(m_idComDev, TIOCOUTQ, &nQueued) == 0 && nQueued > 0) {
        if (ClockNow() >= deadline) {
            return false;
        }
        ClockSleep(Milliseconds(1));
    }
    return true;
}

int CSerialPort::Read(uint8_t* pBuffer, int nCount) {
    if (!m_bOpen || nCount <= 0) {
        return 0;
    }
    for (;;) {
        const ssize_t nRead = ::read(m_idComDev, pBuffer, static_cast<size_t>(nCount));
        if (nRead >= 0) {
            return static_cast<int>(nRead);
        }
        if (errno != EINTR) {
            return 0;  // nothing waiting (EAGAIN), or the line is gone (EIO)
        }
    }
}

int CSerialPort::PendingInput() {
    int nWaiting = 0;
    if (!m_bOpen || ioctl(m_idComDev, FIONREAD, &nWaiting) != 0) {
        return 0;
    }
    return nWaiting;
}

bool CSerialPort::WaitForInput(Milliseconds timeout) {
    if (!m_bOpen) {
        ClockSleep(timeout);
        return false;
    }
    pollfd pfd{m_idComDev, POLLIN, 0};
    const int nReady = poll(&pfd, 1, static_cast<int>(std::max<long long>(timeout.count(), 0)));
    if (nReady > 0 && (pfd.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
        // A line that has gone reports itself at once; wait out the interval instead of spinning.
        ClockSleep(timeout);
        return false;
    }
    return nReady > 0 && (pfd.revents & POLLIN) != 0;
}

void CSerialPort::PurgeRx() {
    if (m_bOpen) {
        tcflush(m_idComDev, TCIFLUSH);
    }
}

void CSerialPort::PurgeTx() {
    if (m_bOpen) {
        tcflush(m_idComDev, TCOFLUSH);
    }
}
