#include "links/UsbTransport.h"

#include <algorithm>

#include "links/AccessExchange.h"
#include "links/Frames.h"
#include "links/JobState.h"
#include "links/StatusLog.h"
#include "links/SystemChecks.h"

namespace {

constexpr int kPromptReads = 7;
constexpr int kPromptReadSize = 256;
constexpr Milliseconds kPromptPause{500};
constexpr Milliseconds kAccessPause{1000};
constexpr Milliseconds kPollSlice{5};
constexpr uint8_t kCarriageReturn = 0x0D;

// Waits at most timeout for one transfer: its length, 0 when none came, -1 on a failed read.
int ReadWithin(CUsbDevice& device, uint8_t* pBuffer, int n, Milliseconds timeout) {
    const Clock::TimePoint tEnd = ClockNow() + timeout;
    for (;;) {
        const int nRead = device.Read(pBuffer, n);
        if (nRead != 0 || ClockNow() >= tEnd || USB_IsLinkLost()) {
            return nRead;
        }
        ClockSleep(kPollSlice);
    }
}

// "WriteData[n]:" without the characters of a terminal frame (the access word) and without the
// password of a PASSWORD_REQ; the Enter frame's CR stays in.
std::string DumpSentFrame(const std::vector<uint8_t>& frame) {
    std::vector<bool> abLeftOut(frame.size(), false);
    if (frame.size() > kTerminalHead && frame[1] == CLASS_TERMINAL) {
        for (size_t i = kTerminalHead; i + 1 < frame.size(); ++i) {
            abLeftOut[i] = frame[i] != kCarriageReturn;
        }
    }
    return DumpFrameBytes("WriteData", frame.data(), static_cast<int>(frame.size()), abLeftOut);
}

}  // namespace

const UsbAccessTraits kDbUsbAccess{
    .bPauseBeforePromptRead = true,
    .nLeastPromptRead = kTerminalFrameExtra + 1,
    .bShortReadEndsWait = false,
    .bUnmatchedTextIsStatusLine = false,
};
const UsbAccessTraits kUpgradeUsbAccess{
    .bPauseBeforePromptRead = false,
    .nLeastPromptRead = kTerminalFrameExtra,
    .bShortReadEndsWait = true,
    .bUnmatchedTextIsStatusLine = true,
};

const CPacketLinkTraits kUsbLinkTraits{
    .szNegoStartMissing = ": Fail to receive NEGO_START",
    .szServiceRequested = "..Up/down Service is being requested",
    .szServiceConfirmed = " : Up/down Service was confirmed",
    .szBlockAddressFormat = " DB Address = 0x%X, DB Size = 0x%X",
    .pfnDbSizeType = SerialDbSizeType,
    .frameRule = kDbFrameRule,
    .bReceiveQueue = true,
    .nEnterTries = 3,
    .szEnterFailed = "..sending ENTER fail",
    .bNegoStartRequired = true,
};

CUsbDevice::~CUsbDevice() { Close(); }

int CUsbDevice::Open() {
    Close();
    m_hDevice = usbdrv::hOpenDevice([](const std::string& strLine) { WriteTraceLine(strLine); });
    return m_hDevice == kNoUsbDevice ? -1 : 0;
}

int CUsbDevice::Read(uint8_t* pBuffer, int n) {
    if (pBuffer == nullptr || m_hDevice == kNoUsbDevice) {
        return -1;
    }
    const int nRead = m_eReadCall == UsbReadCall::Plain ? usbdrv::Read(m_hDevice, pBuffer, n)
                                                        : usbdrv::ReadWithSetupPacket(m_hDevice, pBuffer, n, pBuffer);
    return nRead < 0 || nRead > n ? -1 : nRead;
}

int CUsbDevice::Write(const uint8_t* pBytes, int n) {
    if (m_hDevice == kNoUsbDevice) {
        return -1;
    }
    if (usbdrv::WriteWithSetupPacket(m_hDevice, pBytes, n) != n) {
        WriteTraceLine("Write Error");
        return 0;
    }
    return 1;
}

int CUsbDevice::Close() {
    if (m_hDevice != kNoUsbDevice) {
        usbdrv::CloseDevice(m_hDevice);
        m_hDevice = kNoUsbDevice;
    }
    return 0;
}

CUsbPacketLink::CUsbPacketLink(CUsbDevice& device, std::string strAccessWord, const CPacketLinkTraits& traits,
                               const UsbAccessTraits& access)
    : m_device(device),
      m_strAccessWord(std::move(strAccessWord)),
      m_receivedMask(m_strAccessWord),
      m_traits(traits),
      m_access(access) {}

std::string CUsbPacketLink::MaskReceivedText(const uint8_t* pBytes, int nCount) {
    const std::vector<bool> abMasked = m_receivedMask.MaskPiece(pBytes, nCount);
    std::string strText;
    for (size_t i = 0; i < abMasked.size(); ++i) {
        const char c = static_cast<char>(pBytes[i]);
        strText += abMasked[i] ? '*' : (c >= 0x20 && c < 0x7F ? c : '.');
    }
    return strText;
}

bool CUsbPacketLink::SendFrame(const std::vector<uint8_t>& frame) {
    if (m_device.Write(frame.data(), static_cast<int>(frame.size())) != 1) {
        return false;
    }
    MonitorPrint(DumpSentFrame(frame));
    return true;
}

int CUsbPacketLink::ReadPacket(uint8_t* pBuffer, int nSize) {
    nSize = std::min(nSize, kPacketBufferSize);
    uint8_t abRead[kPacketBufferSize];
    const int nRead = ReadWithin(m_device, abRead, nSize, kUsbPacketWait);
    const int nFrame = UsbFrameLength(abRead, nRead, m_traits.frameRule);
    if (nFrame < 0) {
        return -1;
    }
    std::copy(abRead, abRead + nFrame, pBuffer);
    return nFrame;
}

bool CUsbPacketLink::IsLinkLost() { return USB_IsLinkLost(); }

bool USB_IsLinkLost() { return g_bUsbDetached.load(); }

bool USB_Open(CUsbDevice& device) { return device.Open() == 0; }

bool USB_Close(CUsbDevice& device) {
    device.Close();
    return true;
}

bool USB_SendEnter(CUsbPacketLink& link) {
    const std::vector<uint8_t> frame = BuildTerminalFrame("\r");
    if (link.Device().Write(frame.data(), static_cast<int>(frame.size())) != 1) {
        return false;
    }
    MonitorPrint(DumpSentFrame(frame));
    return true;
}

bool USB_WaitPrompt(CUsbPacketLink& link) {
    const UsbAccessTraits& access = link.Access();
    size_t nMatched = 0;
    for (int nRead = 1; nRead <= kPromptReads; ++nRead) {
        uint8_t abRead[kPromptReadSize];
        int nLength = 0;
        if (access.bPauseBeforePromptRead) {
            PauseOnFreshEvent(kPromptPause);
            nLength = link.Device().Read(abRead, kPromptReadSize);
        } else {
            nLength = ReadWithin(link.Device(), abRead, kPromptReadSize, kUsbPromptReadWait);
        }
        if (nLength < 0) {
            return false;
        }
        if (nLength < access.nLeastPromptRead) {
            if (access.bShortReadEndsWait) {
                return false;
            }
            if (nRead % 2 == 0) {
                MonitorPrint(". ");
            }
            continue;
        }
        const std::string strText = TerminalCharacters(abRead, nLength);
        for (const char c : strText) {
            if (nMatched < static_cast<size_t>(kPromptLength) && c == kPrompt[nMatched]) {
                ++nMatched;
            }
        }
        if (nMatched == static_cast<size_t>(kPromptLength)) {
            return true;
        }
        const std::string strShown =
            link.MaskReceivedText(reinterpret_cast<const uint8_t*>(strText.data()), static_cast<int>(strText.size()));
        if (strText.empty()) {
            if (nRead % 2 == 0) {
                MonitorPrint(". ");
            }
        } else if (access.bUnmatchedTextIsStatusLine) {
            MonitorPrint(strShown);
        } else {
            WriteTraceLine(strShown);
        }
    }
    return false;
}

bool USB_SendAccessWord(CUsbPacketLink& link) {
    const std::vector<uint8_t> frame = BuildTerminalFrame(link.AccessWord() + "\r");
    if (link.Device().Write(frame.data(), static_cast<int>(frame.size())) != 1) {
        return false;
    }
    MonitorPrint(DumpSentFrame(frame));
    return true;
}

bool USB_AccessSystem(CUsbPacketLink& link) {
    ClockSleep(kAccessPause);
    const AccessCalls calls{[&] { return USB_SendEnter(link); }, [&] { return USB_WaitPrompt(link); },
                            [&] { return USB_SendAccessWord(link); }};
    return RunAccessExchange(link, calls, AccessStart::Enter);
}
