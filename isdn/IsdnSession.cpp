#include "links/LinkUnavailable.h"
#include "links/Sessions.h"

int ISDN_RunSession() { return ReportLinkUnavailable("ISDN"); }
