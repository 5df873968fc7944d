#include "links/JobState.h"
#include "links/SessionStep.h"
#include "upgrade/session/UpgradeNegotiation.h"
#include "upgrade/session/UpgradeSteps.h"

void RunUpgradeBody(CPacketLink& link, const UpgradeStepTraits& steps, const std::function<bool()>& fnSendData) {
    enum class State { Negotiate, SendData, Verify, Restart, FlashUp, End };
    int nRestarts = 0;
    State state = State::Negotiate;
    while (state != State::End) {
        if (CheckLinkLost(link)) {
            return;
        }
        switch (state) {
            case State::Negotiate:
                state = Step("Negotiating", [&] { return Negotiate(link, kUpgradeNegotiation); }, State::SendData,
                             State::End);
                break;
            case State::SendData:
                state = Step("Sending data", fnSendData, State::Verify, State::End);
                break;
            case State::Verify:
                state = Step("Verifying", [&] { return VerifyImageChecksum(link, steps); }, State::FlashUp,
                             nRestarts >= kMaxRestarts ? State::End : State::Restart);
                if (state == State::Restart) {
                    MonitorPrint("Retrying to send data.");
                }
                break;
            case State::Restart:
                state = Step("Requesting restart", [&] { return RequestRestart(link, steps); }, State::SendData,
                             State::End);
                if (state == State::SendData) {
                    ++nRestarts;
                }
                break;
            case State::FlashUp:
                // Success is the system's word that it flashes the image, and nothing before it.
                if (Step("Requesting flash", [&] { return RequestFlashUp(link, steps); }, true, false)) {
                    g_bTransferSuccess.store(true);
                }
                state = State::End;
                break;
            case State::End:
                break;
        }
    }
}
