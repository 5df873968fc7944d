// The USB link's session: one database job through the USB device. Open the device and register
// for its removal notice, answer the prompt with the access word, negotiate (NEGO_START is
// required here), then for each block of the range confirm it and move it (ZMODEM over the
// device's transfers, or the USB fast path), end the service and close the device. Before each
// state after the open, a removal notice sends the session to the close. The outcome is
// g_bTransferSuccess; the session always returns 1.
#include <memory>
#include <optional>
#include <string>

#include "dbtool/session/DbSessions.h"
#include "links/AccessWord.h"
#include "links/BlockConfirm.h"
#include "links/JobState.h"
#include "links/Negotiation.h"
#include "links/Numbering.h"
#include "links/SessionStep.h"
#include "links/StatusLog.h"
#include "links/UsbTransport.h"
#include "platform/FrontEnd.h"
#include "platform/ProfileKeys.h"
#include "transfer/FileTransfer.h"

namespace {

constexpr Milliseconds kBeforeTransferPause{1000};
constexpr Milliseconds kAfterDataStepPause{2000};

enum class UsbState {
    Open = 2,
    Access = 3,
    Negotiate = 4,
    Confirm = 5,
    SendData = 6,
    EndService = 10,
    Disconnect = 11,
    Done = 13,
};

bool IsUpload() { return g_nUpDownSelect.load() != 1; }

bool USB_OpenAndRegister(CUsbDevice& device) {
    if (!USB_Open(device)) {
        return false;
    }
    usbdrv::RegisterNotificationWindowHandle(device.Handle(), GetFrontEnd());
    return true;
}

// The data step of one block, with the device as the transfer's link. A job whose profile no
// longer says USB moves nothing and fails.
bool USB_SendData(CUsbDevice& device) {
    PauseOnFreshEvent(kBeforeTransferPause);
    if (ReadProfileInt(kProfConnectionType) != CONN_USB) {
        MonitorPrint("The Connection Type is no longer USB: nothing was moved.");
        return false;
    }
    TransferLinkHandle hLink;
    hLink.hUsbDevice = device.Handle();
    ZmodemResult result;
    const std::string strFile = g_strDBFileName.Get();
    if (IsUpload()) {
        RunZmodemSend(hLink, strFile, LINK_USB, result);
    } else {
        RunZmodemReceive(hLink, strFile, LINK_USB, result);
    }
    return result.nResult == ZM_DONE;
}

}  // namespace

int USB_RunSession() {
    g_bTransferSuccess.store(false);
    g_bUsbDetached.store(false);
    const std::optional<std::string> accessWord = LoadJobAccessWord();
    if (!accessWord) {
        return 1;
    }
    auto pDevice = std::make_unique<CUsbDevice>();
    CUsbPacketLink link(*pDevice, *accessWord, kUsbLinkTraits, kDbUsbAccess);
    const int nRow = ReadProfileInt(kProfDBRange);

    UsbState state = UsbState::Open;
    for (;;) {
        const bool bChecksLink = state != UsbState::Open && state != UsbState::Disconnect && state != UsbState::Done;
        if (bChecksLink && USB_IsLinkLost()) {
            state = UsbState::Disconnect;
        }
        switch (state) {
            case UsbState::Open:
                g_bQueueMode.store(false);
                state = Step("Connecting to USB port", [&] { return USB_OpenAndRegister(*pDevice); }, UsbState::Access,
                             UsbState::Done);
                break;

            case UsbState::Access:
                state = Step("Accessing system", [&] { return USB_AccessSystem(link); }, UsbState::Negotiate,
                             UsbState::Disconnect);
                break;

            case UsbState::Negotiate:
                state = Step("Negotiating", [&] { return Negotiate(link, kDbNegotiation); }, UsbState::Confirm,
                             UsbState::Disconnect);
                break;

            case UsbState::Confirm: {
                MonitorPrint("DB confirming.");
                bool bMore = false;
                if (ConfirmDbBlock(link, bMore)) {
                    MonitorPrint("DB confirming...Success");
                    if (bMore) {
                        g_bTransferSuccess.store(false);
                        state = UsbState::SendData;
                    } else {
                        state = UsbState::EndService;
                    }
                } else {
                    g_bTransferSuccess.store(false);
                    MonitorPrint("DB confirming...Fail");
                    state = UsbState::Disconnect;
                }
                break;
            }

            case UsbState::SendData:
                MonitorPrint("Sending data.");
                if (USB_SendData(*pDevice)) {
                    MonitorPrint("Sending data...Success");
                    g_bTransferSuccess.store(true);
                    state = UsbState::Confirm;
                } else {
                    MonitorPrint("Sending data...Fail");
                    g_bTransferSuccess.store(false);
                    if (!IsUpload()) {
                        ResetRangeFlag1(nRow);
                    }
                    state = UsbState::EndService;
                }
                PauseOnFreshEvent(kAfterDataStepPause);
                break;

            case UsbState::EndService: {
                MonitorPrint("Finishing service.");
                const bool bRestart = IsUpload() && g_nResetCheck.load() == 1 && g_bTransferSuccess.load();
                SendServiceEndInf(link, ServiceCodeOf(g_nUpDownSelect.load()), bRestart);
                state = UsbState::Disconnect;
                break;
            }

            case UsbState::Disconnect:
                state = FinalStep("Disconnecting USB Port", [&] { USB_Close(*pDevice); }, UsbState::Done);
                break;

            case UsbState::Done:
                pDevice.reset();
                return 1;
        }
    }
}
