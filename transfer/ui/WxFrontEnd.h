// The front end of the wxWidgets programs: how the session, control and worker threads reach the
// user. Every notification and every message box request goes through one queue and is handled on
// the GUI thread in the order it was posted (a post from another thread wakes the GUI thread with
// CallAfter; a post from the GUI thread itself is handled at once, after the ones queued before it).
// A message box request blocks its thread until the user has answered. The "File Transferring"
// window is the front end's own; monitor lines and the end of the session go to the client, the
// window that follows the job (the progress dialog), and are dropped while there is none.
//
// A transfer posts a handful of updates per sub-packet, faster than the window can show them. So
// that it never starves the GUI thread's event loop (paints, timers, the user's input), the queue is
// handled one batch per turn of the loop, and a new value of a window field (or of the percent bar)
// replaces one still waiting: the window shows only the latest, and the queue stays short.
#pragma once

#include <wx/event.h>
#include <wx/timer.h>

#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/FrontEnd.h"

class CFileTransferDlg;

class CFrontEndClient {
public:
    virtual void OnMonitorLine(const std::string& strLine) = 0;
    virtual void OnSessionDone() = 0;

protected:
    ~CFrontEndClient() = default;
};

class CWxFrontEnd final : public CFrontEnd, public wxEvtHandler {
public:
    CWxFrontEnd();
    ~CWxFrontEnd() override;

    void Notify(FrontEndNotification notification) override;
    int AskMessageBox(const MessageBoxRequest& request) override;

    // GUI thread.
    void SetClient(CFrontEndClient* pClient) { m_pClient = pClient; }
    CFileTransferDlg* TransferWindow() const { return m_pTransferDlg; }
    // Answers every waiting request IDCANCEL and refuses later ones (at the program's end).
    void Shutdown();

private:
    struct Item {
        std::optional<FrontEndNotification> notification;
        MessageBoxRequest request;
        std::shared_ptr<std::promise<int>> pAnswer;  // set for a message box request
    };

    // Returns false after Shutdown.
    bool Enqueue(Item item);
    // Under m_mutex: folds a transfer window update into a waiting one of the same field.
    bool MergeIntoQueued(Item& item);
    void Drain();
    void Deliver(Item& item);
    void HandleNotification(FrontEndNotification& notification);
    void CloseTransferWindow();

    std::mutex m_mutex;  // guards the three below
    std::deque<Item> m_queue;
    bool m_bDrainPosted = false;  // a drain is due (posted, running, or waiting for the next turn)
    bool m_bShutdown = false;
    wxTimer m_nextBatchTimer;     // the next batch, once the event loop has had its turn

    CFrontEndClient* m_pClient = nullptr;
    CFileTransferDlg* m_pTransferDlg = nullptr;
};
