// The upgrade over the LAN: start the control thread, compute the image checksum and connect to
// port 5002, then the upgrade's body (negotiate with the TRVU question, send the image by ZMODEM
// on the control connection or by the fast path to port 9777, verify, restart, flash up),
// disconnect and stop the thread. Always returns 0; g_bTransferSuccess tells.
#include <memory>
#include <string>

#include "links/JobState.h"
#include "links/Numbering.h"
#include "links/SessionStep.h"
#include "links/StatusLog.h"
#include "links/TcpPackets.h"
#include "links/TcpThread.h"
#include "transfer/FileTransfer.h"
#include "upgrade/session/ImageChecksum.h"
#include "upgrade/session/UpgradeSession.h"
#include "upgrade/session/UpgradeSteps.h"

namespace {

constexpr Milliseconds kBeforeTransferPause{1000};

enum class TcpUpgradeState { CreateThread, Connect, Body, Disconnect, StopThread, End };

// The checksum routine has logged why it failed.
bool TCP_UpgradeConnect(CTCPThread& thread) { return ComputeSessionChecksum(nullptr) && TCP_Connect(thread); }

bool SocketThread_SendImage(CTCPThread& thread) {
    MonitorPrint("SocketThread_SendData is executed.");
    ClockSleep(kBeforeTransferPause);
    TransferLinkHandle hLink;
    hLink.pTcpThread = &thread;
    ZmodemResult result;
    RunZmodemSend(hLink, g_strDBFileName.Get(), LINK_LAN, result);
    if (result.nResult != ZM_DONE) {
        MonitorPrintf("Error Code is %d", result.nResult);
        return false;
    }
    return true;
}

}  // namespace

int TCP_RunUpgradeSession() {
    // The thread object outlives its thread: its destructor waits for the thread's end.
    auto pThread = std::make_unique<CTCPThread>();
    CTcpPacketLink link(*pThread, kTcpUpgradeLinkTraits);
    g_bTransferSuccess.store(false);

    TcpUpgradeState state = TcpUpgradeState::CreateThread;
    while (state != TcpUpgradeState::End) {
        switch (state) {
            case TcpUpgradeState::CreateThread:
                state = Step("Creating Thread", [&] { return TCP_StartThread(*pThread); }, TcpUpgradeState::Connect,
                             TcpUpgradeState::End);
                break;
            case TcpUpgradeState::Connect:
                state = Step("Connecting to system", [&] { return TCP_UpgradeConnect(*pThread); },
                             TcpUpgradeState::Body, TcpUpgradeState::StopThread);
                break;
            case TcpUpgradeState::Body:
                RunUpgradeBody(link, kTcpUpgradeSteps, [&] { return SocketThread_SendImage(*pThread); });
                state = TcpUpgradeState::Disconnect;
                break;
            case TcpUpgradeState::Disconnect:
                state = FinalStep("Disconnecting", [&] { TCP_Disconnect(*pThread); }, TcpUpgradeState::StopThread);
                break;
            case TcpUpgradeState::StopThread:
                state = FinalStep("Erase upgrading process", [&] { TCP_StopThread(*pThread); }, TcpUpgradeState::End);
                break;
            case TcpUpgradeState::End:
                break;
        }
    }
    return 0;
}
