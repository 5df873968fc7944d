#include "ui/logic/SessionStart.h"

#include "links/JobState.h"
#include "links/LinkUnavailable.h"
#include "links/Numbering.h"
#include "platform/FrontEnd.h"

int ModemUnavailableSessionProc() {
    g_evStart.Wait();
    g_nResultCode.store(ReportLinkUnavailable("Modem"));
    GetFrontEnd().Notify(FrontEndNotification(NotificationKind::SessionDone));
    return 0;
}

SessionProc ChooseSessionProc(int nConnectionType, const SessionProc& linkSessions) {
    if (nConnectionType == CONN_MODEM) {
        return ModemUnavailableSessionProc;
    }
    return linkSessions;
}
