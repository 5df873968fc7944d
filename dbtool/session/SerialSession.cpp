// The serial session: one database job over an RS-232 port or a data-modem call. Open the port,
// answer the prompt with the access word, negotiate, then for each block of the database range
// confirm it with the system and move it by ZMODEM while the serial watch thread feeds
// g_ReceiveQueue, and finally end the service and close the port. The outcome is
// g_bTransferSuccess; the session always returns 1.
#include <memory>
#include <optional>
#include <string>

#include "dbtool/session/DbSessions.h"
#include "links/AccessWord.h"
#include "links/BlockConfirm.h"
#include "links/DbFileHeader.h"
#include "links/JobState.h"
#include "links/Numbering.h"
#include "links/SerialPackets.h"
#include "links/SerialTransport.h"
#include "links/SerialWatchThread.h"
#include "links/SessionStep.h"
#include "links/StatusLog.h"
#include "platform/ProfileKeys.h"
#include "platform/SerialPort.h"
#include "transfer/FileTransfer.h"

namespace {

constexpr Milliseconds kBeforeTransferPause{1000};
constexpr Milliseconds kAfterDataStepPause{2000};
constexpr Milliseconds kWatchEndPoll{500};

enum class SessionState { Open, Access, Negotiate, Confirm, Data, EndService, Disconnect, Done };

bool IsUpload() { return g_nUpDownSelect.load() != 1; }

// The block's bytes by ZMODEM, on the port the watch thread reads for the transfer engine.
bool SERIAL_SendData(CSerialPort& port) {
    PauseOnFreshEvent(kBeforeTransferPause);
    const uint16_t wLinkCode = ReadProfileInt(kProfConnectionType) == CONN_MODEM ? LINK_MODEM : LINK_SERIAL;
    TransferLinkHandle hLink;
    hLink.pSerialPort = &port;
    ZmodemResult result;
    const std::string strFile = g_strDBFileName.Get();
    if (IsUpload()) {
        RunZmodemSend(hLink, strFile, wLinkCode, result);
    } else {
        RunZmodemReceive(hLink, strFile, wLinkCode, result);
    }
    return result.nResult == ZM_DONE;
}

// One data step: the watch thread runs exactly as long as the transfer.
bool RunDataStep(CSerialPort& port, int nRow) {
    g_bQueueMode.store(true);
    bool bSent = false;
    {
        CSerialWatchThread watch;
        watch.Start(port);
        WriteTraceLinef("Created Serial Watch Thread ID : %lx", watch.ThreadId());

        bSent = SERIAL_SendData(port);
        g_bTransferSuccess.store(bSent);
        if (bSent) {
            MonitorPrint("Sending data...Success");
        } else {
            MonitorPrint("Sending data...Fail");
            if (!IsUpload()) {
                ResetRangeFlag1(nRow);
            }
        }

        WriteTraceLine("Closing Serial Watch Thread");
        g_bQueueMode.store(false);
        while (!watch.WaitForEnd(kWatchEndPoll)) {
        }
    }
    PauseOnFreshEvent(kAfterDataStepPause);
    return bSent;
}

}  // namespace

int SERIAL_RunSession() {
    g_bTransferSuccess.store(false);
    // Without a valid access word the system cannot be reached: the port is not even opened.
    const std::optional<std::string> accessWord = LoadJobAccessWord();
    if (!accessWord) {
        return 1;
    }

    auto pPort = std::make_unique<CSerialPort>();
    CSerialPortIo io(*pPort);
    CSerialLink link(io, *accessWord, kSerialLinkTraits);
    const int nRow = ReadProfileInt(kProfDBRange);

    SessionState state = SessionState::Open;
    for (;;) {
        const bool bChecksLink =
            state != SessionState::Open && state != SessionState::Disconnect && state != SessionState::Done;
        if (bChecksLink && SERIAL_IsLinkLost()) {
            state = SessionState::Disconnect;
        }

        switch (state) {
            case SessionState::Open:
                g_bQueueMode.store(false);
                state = Step(
                    "Connecting to Serial port",
                    [&] { return SERIAL_Open(*pPort, std::to_string(g_nPortIndex.load() + 1), g_nBaudIndex.load()); },
                    SessionState::Access, SessionState::Done);
                break;

            case SessionState::Access:
                state = Step("Accessing system", [&] { return SERIAL_AccessSystem(link); }, SessionState::Negotiate,
                             SessionState::Disconnect);
                break;

            case SessionState::Negotiate:
                state = Step("Negotiating", [&] { return SERIAL_Negotiate(link); }, SessionState::Confirm,
                             SessionState::Disconnect);
                break;

            case SessionState::Confirm: {
                MonitorPrint("DB confirming.");
                bool bMore = false;
                if (SERIAL_ConfirmDbBlock(link, bMore)) {
                    MonitorPrint("DB confirming...Success");
                    if (bMore) {
                        g_bTransferSuccess.store(false);
                        state = SessionState::Data;
                    } else {
                        state = SessionState::EndService;
                    }
                } else {
                    g_bTransferSuccess.store(false);
                    MonitorPrint("DB confirming...Fail");
                    state = SessionState::Disconnect;
                }
                break;
            }

            case SessionState::Data:
                MonitorPrint("Sending data.");
                state = RunDataStep(*pPort, nRow) ? SessionState::Confirm : SessionState::EndService;
                break;

            case SessionState::EndService: {
                MonitorPrint("Finishing service.");
                const bool bRestart = IsUpload() && g_nResetCheck.load() == 1 && g_bTransferSuccess.load();
                SERIAL_EndService(link, bRestart);
                state = SessionState::Disconnect;
                break;
            }

            case SessionState::Disconnect:
                state = FinalStep("Disconnecting Serial Port", [&] { SERIAL_Close(*pPort); }, SessionState::Done);
                break;

            case SessionState::Done:
                pPort.reset();
                return 1;
        }
    }
}
