#include "links/LinkUnavailable.h"
#include "links/Sessions.h"

int TCP_RunSession() { return ReportLinkUnavailable("LAN"); }
