// The one way the engine reaches the user. The session, control and worker threads never touch a
// widget: they post notifications (monitor lines, progress, the end of a session), which never
// block, and make requests (a message box), which block the calling thread until the user has
// answered. The GUI implements this on its own thread; tests use a headless implementation.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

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

// The fields of the "File Transferring" window that the transfer engine writes.
enum class TransferField {
    None,
    Protocol,         // "Protocol : "
    FileName,         // "File Name : "
    FileSize,         // "File Size : "
    Status,           // "Status : "
    Cps,              // "CPS : "
    SubPacketLength,  // "Sub Pac. LEN : " (hidden)
    Tried,            // "Tried : " (hidden)
    EstimatedTime,    // "Estimated T. : "
    Transmitted,      // beside "Transmitted :"
    Retries,          // "Retries : " (hidden)
};

// What the "File Transferring" window calls when the user cancels (Cancel, Esc, the close box).
// The engine keeps it alive as long as the window may call it; a call after the transfer has ended
// does nothing.
class CTransferCancelSink {
public:
    virtual ~CTransferCancelSink() = default;
    virtual void OnTransferCancel() = 0;
};

enum class NotificationKind {
    MonitorLine,       // strText: one status line (already in the ring and the trace file)
    SessionDone,       // the session thread has stored its result and ends
    TransferOpen,      // show the "File Transferring" window; nTotal: the percent bar's range
    TransferText,      // field := strText
    TransferProgress,  // the percent bar: nCurrent of nTotal
    TransferClose,     // the transfer has ended: close the window
    TransferBusy,      // nCurrent 1: show the wait cursor; 0: the cursor shown before it
    UsbDetached,       // the USB driver's removal notice: the front end sets g_bUsbDetached
};

struct FrontEndNotification {
    explicit FrontEndNotification(NotificationKind k, std::string text = std::string())
        : kind(k), strText(std::move(text)) {}

    NotificationKind kind;
    std::string strText;
    uint64_t nCurrent = 0;
    uint64_t nTotal = 0;
    TransferField field = TransferField::None;
    std::shared_ptr<CTransferCancelSink> pCancelSink;  // TransferOpen only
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
