#include "dbtool/gui/TransferApp.h"

#include <wx/config.h>
#include <wx/log.h>

#include "dbtool/gui/DbWizard.h"
#include "dbtool/session/DbSessionThread.h"
#include "platform/BrokenPipe.h"
#include "platform/FrontEnd.h"
#include "platform/Profile.h"
#include "platform/ToolTraits.h"
#include "transfer/ui/WxFrontEnd.h"

bool CTransferApp::OnInit() {
    // No command line: the base class's parsing is not run.
    SetToolTraits(kDbToolTraits);
    IgnoreBrokenPipes();
    // Log messages go to stderr, never into message boxes of their own.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    return true;
}

int CTransferApp::OnRun() {
    CWxFrontEnd frontEnd;
    SetFrontEnd(&frontEnd);
    int nExitCode = 0;
    {
        CDbWizard wizard(frontEnd, SessionThreadProc);
        nExitCode = wizard.Run();
    }
    frontEnd.Shutdown();
    SetFrontEnd(nullptr);
    return nExitCode;
}

int CTransferApp::OnExit() {
    // The profile and wx's own configuration object go while wx is still there.
    SetProfile(nullptr);
    delete wxConfigBase::Set(nullptr);
    return wxApp::OnExit();
}
