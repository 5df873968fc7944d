#include "links/AccessExchange.h"

#include "links/StatusLog.h"

namespace {

constexpr int kPromptWaitTries = 3;

enum class AccessState { Enter, WaitPrompt, SendWord };

}  // namespace

bool RunAccessExchange(CPacketLink& link, const AccessCalls& calls, AccessStart start) {
    const CPacketLinkTraits& traits = link.Traits();
    AccessState state = start == AccessStart::Enter ? AccessState::Enter : AccessState::WaitPrompt;
    int nPromptFailures = 0;
    for (;;) {
        if (link.IsLinkLost()) {
            return false;
        }
        switch (state) {
            case AccessState::Enter: {
                // A port or device that takes no write would otherwise be tried for ever.
                int nTry = 1;
                while (!calls.sendEnter()) {
                    if (nTry >= traits.nEnterTries || link.IsLinkLost()) {
                        MonitorPrint(traits.szEnterFailed);
                        return false;
                    }
                    ++nTry;
                }
                MonitorPrint("..ENTER was send");
                state = AccessState::WaitPrompt;
                break;
            }

            case AccessState::WaitPrompt:
                if (calls.waitPrompt()) {
                    MonitorPrint("..strings were received");
                    state = AccessState::SendWord;
                } else if (++nPromptFailures == kPromptWaitTries) {
                    MonitorPrint(" : Fail to receive characters");
                    return false;
                } else {
                    state = AccessState::Enter;
                }
                break;

            case AccessState::SendWord:
                if (!calls.sendAccessWord()) {
                    MonitorPrint("..sending password fail");
                    return false;
                }
                MonitorPrint("..access word and ENTER were sent");
                return !link.IsLinkLost();
        }
    }
}
