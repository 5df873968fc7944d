#include "links/LinkUnavailable.h"

#include "links/JobState.h"
#include "links/StatusLog.h"

int ReportLinkUnavailable(const char* szLinkName) {
    g_bTransferSuccess.store(false);
    MonitorPrintf("%s link is not available in this build.", szLinkName);
    return 1;
}
