#include "upgrade/gui/UpgradeApp.h"

#include <wx/config.h>
#include <wx/log.h>

#include "platform/BrokenPipe.h"
#include "platform/FrontEnd.h"
#include "platform/Profile.h"
#include "platform/ToolTraits.h"
#include "transfer/ui/WxFrontEnd.h"
#include "upgrade/gui/UpgradeWizard.h"
#include "upgrade/session/UpgradeSession.h"

bool CUpgradeApp::OnInit() {
    // No command line: the base class's parsing is not run.
    SetToolTraits(kUpgradeToolTraits);
    IgnoreBrokenPipes();
    // Log messages go to stderr, never into message boxes of their own.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    return true;
}

int CUpgradeApp::OnRun() {
    CWxFrontEnd frontEnd;
    SetFrontEnd(&frontEnd);
    int nExitCode = 0;
    {
        CUpgradeWizard wizard(frontEnd, UpgradeSessionThreadProc, CurrentSystemLanguage());
        nExitCode = wizard.Run();
    }
    frontEnd.Shutdown();
    SetFrontEnd(nullptr);
    return nExitCode;
}

int CUpgradeApp::OnExit() {
    // The profile and wx's own configuration object go while wx is still there.
    SetProfile(nullptr);
    delete wxConfigBase::Set(nullptr);
    return wxApp::OnExit();
}
