#include "tests/support/HeadlessJobRunner.h"

#include <gtest/gtest.h>

#include <thread>

#include "dbtool/session/DbSessionThread.h"
#include "links/JobState.h"

CHeadlessJobRunner::CHeadlessJobRunner(CHeadlessFrontEnd& frontEnd, int (*pfnThreadProc)())
    : m_frontEnd(frontEnd), m_pfnThreadProc(pfnThreadProc != nullptr ? pfnThreadProc : SessionThreadProc) {}

JobResult CHeadlessJobRunner::Run(int timeoutMs) {
    g_strVersion.Set("Unknown");
    g_strStatus.Set("BEGINNING");
    g_dwCurrentBytes.store(0);
    g_nRetryCount.store(0);
    g_bTransferSuccess.store(false);
    g_bUserAbort.store(false);
    g_nResultCode.store(-1);
    g_bBusy.store(true);
    m_frontEnd.ClearSessionDone();

    std::thread session(m_pfnThreadProc);
    g_evStart.Set();

    JobResult result;
    result.bFinished = m_frontEnd.WaitForSessionDone(timeoutMs);
    if (!result.bFinished) {
        ADD_FAILURE() << "the session did not end within " << timeoutMs << " ms";
        session.detach();
        return result;
    }
    session.join();
    g_bBusy.store(false);
    result.nResultCode = g_nResultCode.load();
    result.bTransferSuccess = g_bTransferSuccess.load();
    return result;
}
