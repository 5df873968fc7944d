// The upgrade through the USB device: compute the image checksum and open the device (registering
// for its removal notice), answer the prompt with the access word, then the upgrade's body
// (negotiate, send the image by the USB fast path or by ZMODEM over the device, verify, restart,
// flash up), and close the device. A removal notice ends the job at the next state. Always
// returns 0; g_bTransferSuccess tells.
#include <memory>
#include <optional>
#include <string>

#include "links/AccessWord.h"
#include "links/JobState.h"
#include "links/Numbering.h"
#include "links/SessionStep.h"
#include "links/StatusLog.h"
#include "links/UsbTransport.h"
#include "platform/FrontEnd.h"
#include "platform/ProfileKeys.h"
#include "transfer/FileTransfer.h"
#include "upgrade/session/ImageChecksum.h"
#include "upgrade/session/UpgradeSession.h"
#include "upgrade/session/UpgradeSteps.h"

namespace {

constexpr Milliseconds kBeforeTransferPause{1000};

enum class UsbUpgradeState { Connect, Access, Body, Disconnect, End };

bool USB_UpgradeOpen(CUsbDevice& device) {
    if (!ComputeSessionChecksum(" Checksum calculation ERROR") || !USB_Open(device)) {
        return false;
    }
    usbdrv::RegisterNotificationWindowHandle(device.Handle(), GetFrontEnd());
    return true;
}

// The whole image through the device; a job whose profile no longer says USB sends nothing.
bool USB_SendImage(CUsbDevice& device) {
    PauseOnFreshEvent(kBeforeTransferPause);
    if (ReadProfileInt(kProfConnectionType) != CONN_USB) {
        MonitorPrint("The Connection Type is no longer USB: nothing was sent.");
        return false;
    }
    TransferLinkHandle hLink;
    hLink.hUsbDevice = device.Handle();
    ZmodemResult result;
    RunZmodemSend(hLink, g_strDBFileName.Get(), LINK_USB, result);
    return result.nResult == ZM_DONE;
}

}  // namespace

int USB_RunUpgradeSession() {
    g_bTransferSuccess.store(false);
    g_bUsbDetached.store(false);
    const std::optional<std::string> accessWord = LoadJobAccessWord();
    if (!accessWord) {
        return 0;
    }
    auto pDevice = std::make_unique<CUsbDevice>(UsbReadCall::Plain);
    CUsbPacketLink link(*pDevice, *accessWord, kUsbUpgradeLinkTraits, kUpgradeUsbAccess);

    UsbUpgradeState state = UsbUpgradeState::Connect;
    while (state != UsbUpgradeState::End) {
        if (state == UsbUpgradeState::Access && USB_IsLinkLost()) {
            state = UsbUpgradeState::Disconnect;
        }
        switch (state) {
            case UsbUpgradeState::Connect:
                state = Step(".Connecting to system.(By USB)", "Connecting to system",
                             [&] { return USB_UpgradeOpen(*pDevice); }, UsbUpgradeState::Access,
                             UsbUpgradeState::End);
                break;
            case UsbUpgradeState::Access:
                state = Step(".Accessing system.", "Accessing system", [&] { return USB_AccessSystem(link); },
                             UsbUpgradeState::Body, UsbUpgradeState::Disconnect);
                break;
            case UsbUpgradeState::Body:
                RunUpgradeBody(link, kSerialUpgradeSteps, [&] { return USB_SendImage(*pDevice); });
                state = UsbUpgradeState::Disconnect;
                break;
            case UsbUpgradeState::Disconnect:
                state = FinalStep("Disconnecting", [&] { USB_Close(*pDevice); }, UsbUpgradeState::End);
                break;
            case UsbUpgradeState::End:
                break;
        }
    }
    return 0;
}
