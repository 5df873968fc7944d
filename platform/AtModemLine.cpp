#include "platform/AtModemLine.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/DeviceOpenError.h"
#include "platform/Format.h"
#include "platform/RawLine.h"

namespace {

speed_t SpeedOf(int nRate) {
    switch (nRate) {
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        default:
            return B38400;
    }
}

// A wait polls in short slices, so that it keeps to the process clock and its deadline.
constexpr long long kPollSliceMs = 100;

int RemainingMs(Clock::TimePoint deadline) {
    const auto remaining = std::chrono::duration_cast<Milliseconds>(deadline - ClockNow()).count();
    return static_cast<int>(std::clamp<long long>(remaining, 0, kPollSliceMs));
}

}  // namespace

CAtModemLine::CAtModemLine(std::unique_ptr<CModemControl> pControl) : m_pControl(std::move(pControl)) {
    if (::pipe2(m_aCancelPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_aCancelPipe[0] = m_aCancelPipe[1] = -1;
    }
}

CAtModemLine::~CAtModemLine() {
    Close();
    for (int& fd : m_aCancelPipe) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

bool CAtModemLine::Fail(const std::string& strWhy) {
    m_strFailure = strWhy;
    Close();
    return false;
}

bool CAtModemLine::Open(const std::string& strPath, int nMaxRate) {
    Close();
    m_strFailure.clear();
    m_bOnline = false;
    m_bCarrierSeen.store(false);
    const int fd = m_pControl->OpenDevice(strPath);
    if (fd < 0) {
        return Fail(DeviceOpenErrorText(strPath, -fd));
    }
    m_fd = fd;
    // No second program may dial on the modem while this call holds it.
    if (ioctl(m_fd, TIOCEXCL) != 0 && errno != ENOTTY) {
        return Fail(DeviceOpenErrorText(strPath, errno));
    }
    if (!SetLine(nMaxRate)) {
        return Fail(FormatText("Cannot set the line of %s: %s", strPath.c_str(), std::strerror(errno)));
    }
    for (int nTry = 0; nTry < kCheckTries; ++nTry) {
        tcflush(m_fd, TCIFLUSH);
        m_answers.Clear();
        if (!SendCommand("AT")) {
            break;
        }
        const ModemReply reply = WaitOk(ClockNow() + kCheckWait);
        if (reply == ModemReply::Ok) {
            return true;
        }
        if (reply == ModemReply::Cancelled) {
            return Fail(std::string());  // the user gave the call up: nothing failed
        }
        if (reply == ModemReply::Lost) {
            break;
        }
    }
    return Fail(FormatText("No modem answers \"AT\" on %s", strPath.c_str()));
}

bool CAtModemLine::SetLine(int nMaxRate) {
    termios tio{};
    if (tcgetattr(m_fd, &tio) != 0) {
        return false;
    }
    MakeRawLine(tio);
    const speed_t speed = SpeedOf(nMaxRate);
    return cfsetispeed(&tio, speed) == 0 && cfsetospeed(&tio, speed) == 0 && tcsetattr(m_fd, TCSANOW, &tio) == 0;
}

bool CAtModemLine::SendCommand(const std::string& strCommand) {
    const std::string strBytes = strCommand + "\r";
    size_t nDone = 0;
    const Clock::TimePoint deadline = ClockNow() + kCheckWait;
    while (nDone < strBytes.size()) {
        const ssize_t nWritten = ::write(m_fd, strBytes.data() + nDone, strBytes.size() - nDone);
        if (nWritten > 0) {
            nDone += static_cast<size_t>(nWritten);
            continue;
        }
        if (nWritten < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        }
        if (ClockNow() >= deadline) {
            return false;
        }
        pollfd pfd{m_fd, POLLOUT, 0};
        ::poll(&pfd, 1, RemainingMs(deadline));
    }
    return true;
}

bool CAtModemLine::Dial(const std::string& strNumber) {
    m_answers.Clear();
    m_bCarrierSeen.store(false);
    return m_fd >= 0 && SendCommand("ATDT" + strNumber);
}

ModemReply CAtModemLine::WaitReply(Clock::TimePoint deadline) {
    if (m_fd < 0) {
        return ModemReply::Lost;
    }
    for (;;) {
        if (m_bCancelled.load()) {
            return ModemReply::Cancelled;
        }
        char c = 0;
        const ssize_t nRead = ::read(m_fd, &c, 1);
        if (nRead == 1) {
            const ModemReply reply = m_answers.Take(c);
            m_bOnline = m_bOnline || reply == ModemReply::Connect;
            if (reply != ModemReply::None) {
                return reply;
            }
            continue;
        }
        if (nRead < 0 && errno != EAGAIN && errno != EINTR) {
            return ModemReply::Lost;
        }
        if (ClockNow() >= deadline) {
            return ModemReply::None;
        }
        pollfd aPoll[2] = {{m_fd, POLLIN, 0}, {m_aCancelPipe[0], POLLIN, 0}};
        if (::poll(aPoll, m_aCancelPipe[0] >= 0 ? 2 : 1, RemainingMs(deadline)) > 0 &&
            (aPoll[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            return ModemReply::Lost;
        }
    }
}

ModemReply CAtModemLine::WaitOk(Clock::TimePoint deadline) {
    ModemReply reply = ModemReply::None;
    do {
        reply = WaitReply(deadline);
    } while (reply != ModemReply::Ok && reply != ModemReply::None && reply != ModemReply::Lost &&
             reply != ModemReply::Cancelled);
    return reply;
}

void CAtModemLine::Cancel() {
    m_bCancelled.store(true);
    if (m_aCancelPipe[1] >= 0) {
        const char c = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_aCancelPipe[1], &c, 1);
    }
}

bool CAtModemLine::IsCallLost() {
    if (m_fd < 0) {
        return true;
    }
    // Asks for no input events: only a hang-up or an error wakes this poll, and nothing is read.
    pollfd pfd{m_fd, 0, 0};
    if (::poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        return true;
    }
    switch (m_pControl->Carrier(m_fd)) {
        case CarrierState::High:
            m_bCarrierSeen.store(true);
            return false;
        case CarrierState::Low:
            // Carrier that never rose tells nothing: the modem does not report it.
            return m_bCarrierSeen.load();
        case CarrierState::NoLines:
            return false;
        case CarrierState::Failed:
            return true;
    }
    return true;
}

bool CAtModemLine::DropCall() {
    if (m_fd < 0 || IsCallLost()) {
        return true;  // no call stands: nothing to end
    }
    if (m_pControl->Carrier(m_fd) != CarrierState::NoLines) {
        if (!m_pControl->LowerDtr(m_fd)) {
            return false;
        }
        ClockSleep(kCarrierDropWait);
        // Carrier gone after it had stood: the modem has hung up. Still high (the modem ignores
        // DTR), or never seen: the modem is told in words.
        if (m_bCarrierSeen.load() && m_pControl->Carrier(m_fd) != CarrierState::High) {
            m_bOnline = false;
            return true;
        }
    }
    return HangUpByCommand();
}

bool CAtModemLine::HangUpByCommand() {
    if (m_bOnline) {
        // Back to command mode: a second of silence, "+++", a second of silence; then hang up.
        ClockSleep(kEscapeGuard);
        static constexpr char kEscape[] = "+++";
        if (::write(m_fd, kEscape, 3) != 3) {
            return false;
        }
        ClockSleep(kEscapeGuard);
    }
    m_answers.Clear();
    if (!SendCommand("ATH")) {
        return false;
    }
    // The modem's OK is awaited briefly; the close that follows ends the call in any case.
    WaitOk(ClockNow() + kCheckWait);
    m_bOnline = false;
    return true;
}

bool CAtModemLine::Close() {
    if (m_fd < 0) {
        return true;
    }
    const int fd = m_fd;
    m_fd = -1;
    // The descriptor is released even when close reports an error; it is never closed twice.
    return ::close(fd) == 0;
}

std::unique_ptr<CModemLine> MakeAtModemLine() { return std::make_unique<CAtModemLine>(); }
