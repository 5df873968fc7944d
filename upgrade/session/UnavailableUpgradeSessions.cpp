// The upgrade over links this build does not have yet: the job fails as the database tool's does.
#include "links/LinkUnavailable.h"
#include "upgrade/session/UpgradeSession.h"

int ISDN_RunUpgradeSession() { return ReportLinkUnavailable("ISDN"); }
