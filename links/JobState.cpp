#include "links/JobState.h"

#include "links/Numbering.h"
#include "links/StatusLog.h"
#include "platform/ProfileKeys.h"
#include "platform/SerialPort.h"
#include "platform/ToolTraits.h"

std::atomic<int> g_nWizardStep{0};
std::atomic<int> g_nResultCode{0};
CEvent g_evStart(CEvent::Reset::Auto, false);
std::atomic<bool> g_bBusy{false};
std::atomic<bool> g_bTransferSuccess{false};
std::atomic<bool> g_bUserAbort{false};
std::atomic<bool> g_bUsbDetached{false};
std::atomic<int> g_nUpDownSelect{0};
std::atomic<int> g_nResetCheck{0};

CLocked<std::string> g_strDBFileName;
CLocked<std::string> g_strDestination;
CLocked<std::string> g_strSystemName;
CLocked<std::string> g_strVersion;
CLocked<std::string> g_strStatus;

std::atomic<int> g_nPortIndex{0};
std::atomic<int> g_nBaudIndex{0};
const int g_anBaudRate[kBaudRateCount] = {1200, 2400, 4800, 9600, 19200, 38400, 57600};

namespace {

// The serial port's view of the job: the link, the call's descriptor, the rates, the status log.
class CJobSerialPortJob final : public CSerialPortJob {
public:
    bool IsModemLink() const override { return ReadProfileInt(kProfConnectionType) == CONN_MODEM; }
    int ModemDescriptor() const override { return g_hModemComm.load(); }
    int BaudRateOf(int nBaudIndex) const override {
        return nBaudIndex >= 0 && nBaudIndex < kBaudRateCount ? g_anBaudRate[nBaudIndex] : 0;
    }
    void StatusLine(const std::string& strLine) const override { MonitorPrint(strLine); }
    void TraceLine(const std::string& strLine) const override { WriteTraceLine(strLine); }
};

const CJobSerialPortJob kSerialPortJob;
[[maybe_unused]] const bool kSerialPortJobInPlace = (SetSerialPortJob(&kSerialPortJob), true);

}  // namespace

CLocked<AdminPassword> g_abAdminPassword;
std::atomic<int> g_hModemComm{-1};
std::atomic<bool> g_bCallConnected{false};
std::atomic<bool> g_bCallAlive{true};

std::atomic<uint32_t> g_dwTotalBytes{0};
std::atomic<uint32_t> g_dwCurrentBytes{0};
std::atomic<int> g_nRetryCount{0};
std::atomic<uint32_t> g_dwProgressTotal{0};

std::atomic<int> g_nBlockNumber{0};
std::atomic<uint32_t> m_dwDBSize{0};
std::atomic<uint32_t> g_dwDBFileOffset{0};

CByteQueue g_ReceiveQueue(kReceiveQueueSize);
std::atomic<bool> g_bQueueMode{false};

CSessionBuffer g_abSendBuffer(kDbToolTraits.nSendBufferSize);
CSessionBuffer g_abRecvBuffer(kDbToolTraits.nRecvBufferSize);
