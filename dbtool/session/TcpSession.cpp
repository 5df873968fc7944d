// The LAN link's session: one database job over the control connection to the system's port 5002.
// Start the control thread, connect, negotiate, then for each block of the database range confirm
// it with the system and move it (ZMODEM on the control connection in queue mode, or the fast path
// on port 9777), end the service, disconnect and stop the thread. Before each state after the
// connection the session asks whether the control socket has closed. The outcome is
// g_bTransferSuccess; the session always returns 1.
#include <memory>
#include <string>

#include "dbtool/session/DbSessions.h"
#include "links/BlockConfirm.h"
#include "links/DbFileHeader.h"
#include "links/JobState.h"
#include "links/Numbering.h"
#include "links/SessionStep.h"
#include "links/StatusLog.h"
#include "links/TcpPackets.h"
#include "links/TcpThread.h"
#include "platform/ProfileKeys.h"
#include "transfer/FileTransfer.h"

namespace {

constexpr Milliseconds kBeforeTransferPause{1000};
constexpr Milliseconds kAfterDataStepPause{2000};

enum class TcpState {
    CreateThread = 1,
    Connect = 2,
    Negotiate = 3,
    Confirm = 4,
    SendData = 5,
    EndService = 9,
    Disconnect = 10,
    StopThread = 11,
    Done = 12,
};

bool IsUpload() { return g_nUpDownSelect.load() != 1; }

// The states that run whether or not the control socket stands.
bool RunsWithoutConnection(TcpState state) {
    return state == TcpState::CreateThread || state == TcpState::Connect || state == TcpState::Disconnect ||
           state == TcpState::StopThread || state == TcpState::Done;
}

// The data step of one block, with the control thread as the transfer's link.
bool SocketThread_SendData(CTCPThread& thread) {
    ClockSleep(kBeforeTransferPause);
    TransferLinkHandle hLink;
    hLink.pTcpThread = &thread;
    ZmodemResult result;
    const std::string strFile = g_strDBFileName.Get();
    if (IsUpload()) {
        RunZmodemSend(hLink, strFile, LINK_LAN, result);
    } else {
        RunZmodemReceive(hLink, strFile, LINK_LAN, result);
    }
    return result.nResult == ZM_DONE;
}

}  // namespace

int TCP_RunSession() {
    // The thread object outlives its thread: its destructor waits for the thread's end, and every
    // wait of the thread is bounded.
    auto pThread = std::make_unique<CTCPThread>();
    CTcpPacketLink link(*pThread, kTcpLinkTraits);
    const int nRow = ReadProfileInt(kProfDBRange);
    g_bTransferSuccess.store(false);

    TcpState state = TcpState::CreateThread;
    for (;;) {
        if (!RunsWithoutConnection(state) && !pThread->IsConnected()) {
            MonitorPrint("Socket was closed");
            state = TcpState::Disconnect;
        }
        switch (state) {
            case TcpState::CreateThread:
                state = Step("Creating Thread", [&] { return TCP_StartThread(*pThread); }, TcpState::Connect,
                             TcpState::Done);
                break;

            case TcpState::Connect:
                g_bQueueMode.store(false);
                state = Step("Connecting to system", [&] { return TCP_Connect(*pThread); }, TcpState::Negotiate,
                             TcpState::StopThread);
                break;

            case TcpState::Negotiate:
                state = Step("Negotiating", [&] { return TCP_Negotiate(link); }, TcpState::Confirm,
                             TcpState::Disconnect);
                break;

            case TcpState::Confirm: {
                MonitorPrint("DB information confirming.");
                bool bMore = false;
                if (TCP_ConfirmDbBlock(link, bMore)) {
                    MonitorPrint("DB information confirming...Success");
                    if (bMore) {
                        g_bTransferSuccess.store(false);
                        state = TcpState::SendData;
                    } else {
                        state = TcpState::EndService;
                    }
                } else {
                    MonitorPrint("DB confirming...Fail");
                    g_bTransferSuccess.store(false);
                    state = TcpState::Disconnect;
                }
                break;
            }

            case TcpState::SendData:
                MonitorPrint("Sending data.");
                g_bQueueMode.store(true);
                if (SocketThread_SendData(*pThread)) {
                    MonitorPrint("Sending data...Success");
                    g_bTransferSuccess.store(true);
                    state = TcpState::Confirm;
                } else {
                    MonitorPrint("Sending data...Fail");
                    g_bTransferSuccess.store(false);
                    if (!IsUpload()) {
                        ResetRangeFlag1(nRow);
                    }
                    state = TcpState::EndService;
                }
                g_bQueueMode.store(false);
                ClockSleep(kAfterDataStepPause);
                break;

            case TcpState::EndService:
                MonitorPrint("Send service end.");
                TCP_EndService(link, g_bTransferSuccess.load() && IsUpload() && g_nResetCheck.load() == 1);
                state = TcpState::Disconnect;
                break;

            case TcpState::Disconnect:
                state = FinalStep("Disconnecting", [&] { TCP_Disconnect(*pThread); }, TcpState::StopThread);
                break;

            case TcpState::StopThread:
                state = FinalStep("Erase up/downloading process", [&] { TCP_StopThread(*pThread); }, TcpState::Done);
                break;

            case TcpState::Done:
                pThread.reset();
                return 1;
        }
    }
}
