// The one way the engine reaches the user. The session, control and worker threads never touch a
// widget: they post notifications (monitor lines, progress, the end of a session), which never
// block, and make requests (a message box), which block the calling thread until the user has
// answered. The GUI implements this on its own thread; tests use a headless implementation.
#pragma once

#include <cstdint>
#include <string>

// Message box styles and answers, with the values the original platform gives them.
enum : unsigned {
    MB_OK = 0x00,
    MB_OKCANCEL = 0x01,
    MB_YESNO = 0x04,
    MB_ICONHAND = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONINFORMATION = 0x40,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

enum class NotificationKind {
    MonitorLine,   // text: one status line (already in the ring and the trace file)
    SessionDone,   // the session thread has stored its result and ends
    Progress,      // nCurrent of nTotal bytes moved (the "File Transferring" window)
};

struct FrontEndNotification {
    NotificationKind kind;
    std::string strText;
    uint64_t nCurrent = 0;
    uint64_t nTotal = 0;
};

struct MessageBoxRequest {
    std::string strText;
    std::string strCaption;
    unsigned nStyle = MB_OK;
};

class CFrontEnd {
public:
    virtual ~CFrontEnd() = default;

    // Any thread; returns at once. Notifications reach the user in the order they were posted.
    virtual void Notify(FrontEndNotification notification) = 0;
    // Any thread but the GUI's; blocks until the user has answered. Returns IDOK, IDYES, ...
    virtual int AskMessageBox(const MessageBoxRequest& request) = 0;
};

// The process front end; until one is installed, notifications are dropped and a message box is
// answered IDOK at once.
CFrontEnd& GetFrontEnd();
// Installs frontEnd (nullptr: back to none). It must outlive every thread that may use it.
void SetFrontEnd(CFrontEnd* frontEnd);
