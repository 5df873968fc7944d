#include "links/LinkUnavailable.h"
#include "links/Sessions.h"

int SERIAL_RunSession() { return ReportLinkUnavailable("Serial"); }
