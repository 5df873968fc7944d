// The upgrade over a serial port or a modem call: compute the image checksum and open the port
// (on a modem job, the call's descriptor), answer the prompt with the access word, then the
// upgrade's body (negotiate, send the image by ZMODEM, verify, restart, flash up), and close the
// port. Always returns 0; g_bTransferSuccess tells. On a modem job a lost call ends the session
// at the next state (links/SerialTransport.h, SERIAL_IsLinkLost).
#include <memory>
#include <optional>
#include <string>

#include "links/AccessWord.h"
#include "links/JobState.h"
#include "links/Numbering.h"
#include "links/SerialTransport.h"
#include "links/SessionStep.h"
#include "links/StatusLog.h"
#include "platform/Format.h"
#include "platform/ProfileKeys.h"
#include "platform/SerialPort.h"
#include "transfer/FileTransfer.h"
#include "upgrade/session/ImageChecksum.h"
#include "upgrade/session/UpgradeSession.h"
#include "upgrade/session/UpgradeSteps.h"

namespace {

constexpr Milliseconds kBeforeTransferPause{1000};

enum class SerialUpgradeState { Connect, Access, Body, Disconnect, End };

bool SERIAL_UpgradeOpen(CSerialPort& port) {
    if (!ComputeSessionChecksum(" Checksum calculation ERROR")) {
        return false;
    }
    return SERIAL_Open(port, std::to_string(g_nPortIndex.load() + 1), g_nBaudIndex.load());
}

// The whole image by ZMODEM, with no watch thread: the transfer reads the port itself.
bool SERIAL_SendImage(CSerialPort& port) {
    PauseOnFreshEvent(kBeforeTransferPause);
    const uint16_t wLinkCode = ReadProfileInt(kProfConnectionType) == CONN_MODEM ? LINK_MODEM : LINK_SERIAL;
    TransferLinkHandle hLink;
    hLink.pSerialPort = &port;
    ZmodemResult result;
    RunZmodemSend(hLink, g_strDBFileName.Get(), wLinkCode, result);
    return result.nResult == ZM_DONE;
}

}  // namespace

int SERIAL_RunUpgradeSession() {
    g_bTransferSuccess.store(false);
    const std::optional<std::string> accessWord = LoadJobAccessWord();
    if (!accessWord) {
        return 0;
    }

    auto pPort = std::make_unique<CSerialPort>();
    CSerialPortIo io(*pPort);
    CSerialLink link(io, *accessWord, kSerialUpgradeLinkTraits);

    SerialUpgradeState state = SerialUpgradeState::Connect;
    while (state != SerialUpgradeState::End) {
        if (state == SerialUpgradeState::Access && SERIAL_IsLinkLost()) {
            state = SerialUpgradeState::Disconnect;
        }
        switch (state) {
            case SerialUpgradeState::Connect:
                state = Step(FormatText(".Connecting to system.(COM%d)", g_nPortIndex.load() + 1),
                             "Connecting to system", [&] { return SERIAL_UpgradeOpen(*pPort); },
                             SerialUpgradeState::Access, SerialUpgradeState::End);
                break;
            case SerialUpgradeState::Access:
                state = Step(".Accessing system.", "Accessing system", [&] { return SERIAL_AccessSystem(link); },
                             SerialUpgradeState::Body, SerialUpgradeState::Disconnect);
                break;
            case SerialUpgradeState::Body:
                RunUpgradeBody(link, kSerialUpgradeSteps, [&] { return SERIAL_SendImage(*pPort); });
                state = SerialUpgradeState::Disconnect;
                break;
            case SerialUpgradeState::Disconnect:
                state = FinalStep("Disconnecting", [&] { SERIAL_Close(*pPort); }, SerialUpgradeState::End);
                break;
            case SerialUpgradeState::End:
                break;
        }
    }
    return 0;
}
