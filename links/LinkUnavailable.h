// The session of a link this build cannot run: it logs so and the job fails.
#pragma once

// Clears g_bTransferSuccess, logs "<link> link is not available in this build." and returns the
// session's result code 1.
int ReportLinkUnavailable(const char* szLinkName);
