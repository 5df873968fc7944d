#include "links/LinkUnavailable.h"
#include "links/Sessions.h"

int USB_RunSession() { return ReportLinkUnavailable("USB"); }
