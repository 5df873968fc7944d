// The application object of swxfer. The whole program runs from OnRun: the upgrade tool's traits
// and the front end are installed, the wizard runs its step loop, and the loop's end is the
// program's end (there is no main window and no main event loop). swxfer takes no command-line
// arguments.
#pragma once

#include <wx/app.h>

class CUpgradeApp final : public wxApp {
public:
    bool OnInit() override;
    int OnRun() override;
    int OnExit() override;
};
