// Runs one job of the database tool without a GUI, as the progress dialog would: the test fills
// the profile and the job state, Run starts the session thread, releases it with g_evStart and
// waits for the end of the session. Test support, not a command line of the product.
#pragma once

#include <string>

#include "tests/support/HeadlessFrontEnd.h"

struct JobResult {
    bool bFinished = false;  // the session ended within the time limit
    int nResultCode = -1;    // g_nResultCode
    bool bTransferSuccess = false;
};

class CHeadlessJobRunner {
public:
    // pfnThreadProc: the tool's session thread (the database tool's by default).
    explicit CHeadlessJobRunner(CHeadlessFrontEnd& frontEnd, int (*pfnThreadProc)() = nullptr);

    // Resets the progress fields as the progress dialog does when its step begins, runs the job and
    // joins the session thread. A session that does not end within timeoutMs fails the test
    // (the thread is then left to the process's end).
    JobResult Run(int timeoutMs);

private:
    CHeadlessFrontEnd& m_frontEnd;
    int (*m_pfnThreadProc)();
};
