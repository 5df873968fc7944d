// The application object of dbxfer. The whole program runs from OnRun: the front end is installed,
// the wizard runs its step loop, and the loop's end is the program's end (there is no main window
// and no main event loop). dbxfer takes no command-line arguments.
#pragma once

#include <wx/app.h>

class CTransferApp final : public wxApp {
public:
    bool OnInit() override;
    int OnRun() override;
    int OnExit() override;
};
