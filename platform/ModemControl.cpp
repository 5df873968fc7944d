#include "platform/ModemControl.h"

#include <fcntl.h>
#include <sys/ioctl.h>

#include <cerrno>

namespace {

class CDeviceModemControl final : public CModemControl {
public:
    int OpenDevice(const std::string& strPath) override {
        const int fd = ::open(strPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        return fd >= 0 ? fd : -errno;
    }

    CarrierState Carrier(int fd) override {
        int nLines = 0;
        if (ioctl(fd, TIOCMGET, &nLines) == 0) {
            return (nLines & TIOCM_CD) != 0 ? CarrierState::High : CarrierState::Low;
        }
        return errno == ENOTTY || errno == EINVAL ? CarrierState::NoLines : CarrierState::Failed;
    }

    bool LowerDtr(int fd) override {
        int nDtr = TIOCM_DTR;
        return ioctl(fd, TIOCMBIC, &nDtr) == 0;
    }
};

}  // namespace

std::unique_ptr<CModemControl> MakeDeviceModemControl() { return std::make_unique<CDeviceModemControl>(); }
