// The LAN link's sockets: the control connection to the system's port 5002, owned by a thread of
// its own (CTCPThread), and DATASocket, the raw data connection to port 9777 of the fast path.
//
// The session thread and the transfer worker never touch the control socket. They post the
// thread one of four requests (connect, close, send, receive) and wait for its answer on the
// request's event pair at most as long as the tool allows (ToolTraits::tcpRequestWait: 6000 ms, the
// upgrade tool 10000 ms); the thread serves one request at a time. Between requests,
// and during the receive request's polling, the thread takes whatever the socket has received into
// the session receive buffer (packet phase) or g_ReceiveQueue (queue mode, g_bQueueMode set), at
// most as much as there is room for: bytes wait in the socket until a reader makes room, none is
// dropped. Readers take their bytes straight out of that buffer or queue (both have a lock); the
// receive request is how a reader waits for bytes that have not come yet.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "links/SessionBuffer.h"
#include "platform/Clock.h"
#include "platform/Event.h"
#include "platform/FrontEnd.h"
#include "platform/MessageQueue.h"
#include "platform/Socket.h"

inline constexpr int SYSTEM_TCP_PORT = 5002;
inline constexpr int FAST_DATA_TCP_PORT = 9777;

// The thread messages.
enum : int {
    WM_TCP_CONNECT = 0x8065,
    WM_TCP_CLOSE = 0x8066,
    WM_TCP_SEND = 0x8067,
    WM_TCP_RECEIVE = 0x8068,
};

// The receive request looks for received bytes every 50 ms and answers failure at the look after
// the 20th poll count: about 1.05 s with nothing arriving.
inline constexpr Milliseconds kTcpReceivePollInterval{50};
inline constexpr int kTcpReceivePollLimit = 20;
// A failed send is tried again every 1000 ms, at most 11 times, and never beyond the poster's wait.
inline constexpr Milliseconds kTcpSendRetryInterval{1000};
inline constexpr int kTcpSendRetries = 11;
// The control socket receives in pieces of at most this many bytes.
inline constexpr int kTcpReceivePiece = 10240;
// The host text keeps at most this many characters.
inline constexpr size_t kTcpHostMax = 255;

// Set after each send that went out; the ZMODEM sender on LAN waits for it before a sub-packet.
extern CEvent g_evTcpSendDone;
// The receive request's poll count (control thread only).
extern std::atomic<int> g_nRecvPollCount;

// The success and failure events of one request, shared by the poster and the thread so a late
// answer never touches a released pair. The thread answers once; the poster waits. A poster whose
// wait ended without an answer has given the request up: the thread then changes nothing on its
// behalf (WhileWaiting), and its answer is dropped.
class CTcpEventPair {
public:
    explicit CTcpEventPair(Clock::TimePoint tGiveUp) : m_tGiveUp(tGiveUp) {}

    // The moment the poster gives up.
    Clock::TimePoint GiveUpTime() const { return m_tGiveUp; }
    // Signals the success event (bOk) or the failure event; only the first answer counts.
    void Answer(bool bOk);
    // Runs fn under the pair's lock while the poster still waits, so that it cannot give up half
    // way; false, and fn not run, once it has given up.
    template <typename Fn>
    bool WhileWaiting(Fn&& fn) {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (m_bGivenUp) {
            return false;
        }
        fn();
        return true;
    }
    bool IsWaiting() const;
    // Poster: waits until the answer or the give-up time. True when the success event came.
    bool Wait();

private:
    enum class State { Pending, Succeeded, Failed };

    const Clock::TimePoint m_tGiveUp;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    State m_eState = State::Pending;
    bool m_bGivenUp = false;
};

class CTCPThread {
public:
    CTCPThread();
    // Ends a thread that still runs (its every wait is bounded) before the object goes.
    ~CTCPThread();
    CTCPThread(const CTCPThread&) = delete;
    CTCPThread& operator=(const CTCPThread&) = delete;

    // Starts the thread (InitInstance, then the message loop). False when it could not start.
    bool CreateThread();
    // Posts a request; its handler answers through pPair.
    void PostThreadMessage(int nMessage, std::shared_ptr<CTcpEventPair> pPair);
    // Posts the quit message: the thread leaves its loop, closes and drops the socket.
    void PostQuitMessage();
    // True once the thread has ended (or when it never started).
    bool HasEnded() const;
    // Waits at most timeout for the thread's end; true when it has ended.
    bool WaitForEnd(Milliseconds timeout);

    void SetServer(const std::string& strHost, int nPort);
    std::string GetHost() const;
    int GetPort() const;
    // Hands over the session buffers: sends come from send, packet-phase bytes go into recv.
    void SetBuffers(CSessionBuffer& send, CSessionBuffer& recv);
    bool IsConnected() const { return m_bConnected.load(); }

    // The running transfer's window, cancelled when a send finds the control socket closed while
    // bCancelOnClose is set. Its OnTransferCancel must only raise a flag (it runs on this thread).
    void SetTransferDlg(std::shared_ptr<CTransferCancelSink> pDlg);
    void SetCancelOnClose(bool bCancelOnClose) { m_bCancelOnClose.store(bCancelOnClose); }

    // Any thread: ends the blocking connect or send in progress, and any that a request still
    // queued would start; the next connect starts afresh.
    void CancelBlockingCall();
    bool IsBlocking() const { return m_bBlocking.load(); }

    // Readers: waits at most timeout for the thread to take new bytes in (returns early on them,
    // or on the connection's loss); NotifyRoom after taking bytes out lets a thread that had to
    // stop for want of room go on.
    bool WaitForReceived(Milliseconds timeout) { return m_evReceived.WaitFor(timeout); }
    void NotifyRoom();

private:
    struct Request {
        int nMessage = 0;  // 0: quit
        std::shared_ptr<CTcpEventPair> pPair;
    };
    struct DeferredReceive {
        std::shared_ptr<CTcpEventPair> pPair;
        Clock::TimePoint tNextLook;
    };

    void Run();
    // Serves the requests waiting in the queue; false at the quit message.
    bool ServeRequests();
    void InitInstance();
    void ExitInstance();
    void Wake();
    void WaitForWork();

    void OnSocketConnect(const std::shared_ptr<CTcpEventPair>& pPair);
    void OnSocketClose(const std::shared_ptr<CTcpEventPair>& pPair);
    void OnSocketSend(const std::shared_ptr<CTcpEventPair>& pPair);
    void OnSocketReceive(const std::shared_ptr<CTcpEventPair>& pPair);
    void LookAtDeferredReceives();
    bool IsDataWaiting() const;
    static void SetResultEvent(const std::shared_ptr<CTcpEventPair>& pPair, bool bOk) { pPair->Answer(bOk); }

    // The control socket's notifications.
    void OnReceive();
    void OnConnect();
    void OnClose(int nError);
    bool WantsToRead() const;
    // The room in the receive buffer (packet phase) or g_ReceiveQueue (queue mode).
    int FreeRoom(const CSessionBuffer& recv) const;
    // True when there is room to receive into; otherwise the readers are asked to tell of room.
    bool HaveRoom(const CSessionBuffer& recv);

    CMessageQueue<Request> m_queue;
    std::thread m_thread;
    std::atomic<bool> m_bStarted{false};
    std::atomic<bool> m_bEnded{false};
    CEvent m_evEnded{CEvent::Reset::Manual, false};

    mutable std::mutex m_serverMutex;
    std::string m_szHost;
    int m_nPort = 0;

    std::atomic<CSessionBuffer*> m_pSendBuffer{nullptr};
    std::atomic<CSessionBuffer*> m_pRecvBuffer{nullptr};

    std::mutex m_dlgMutex;
    std::shared_ptr<CTransferCancelSink> m_pTransferDlg;
    std::atomic<bool> m_bCancelOnClose{false};

    CSocket m_socket;  // the control socket (CMainSocket)
    std::atomic<bool> m_bConnected{false};
    std::atomic<bool> m_bBlocking{false};
    CEvent m_evCancel{CEvent::Reset::Manual, false};  // ends a send retry's pause on a cancel

    std::vector<DeferredReceive> m_deferredReceives;  // control thread only
    bool m_bNoRoomNoted = false;                      // control thread only
    std::atomic<bool> m_bRoomWanted{false};
    CEvent m_evReceived{CEvent::Reset::Auto, false};

    // Wakes the thread's wait: an eventfd for its poll(), a flag for its timed waits.
    int m_wakeFd = -1;
    std::mutex m_wakeMutex;
    std::condition_variable m_cvWake;
    bool m_bWake = false;
};

// Caller side: run on the session thread or a transfer worker.
bool TCP_StartThread(CTCPThread& thread);
// Posts nMessage with a fresh event pair and waits for it; TRUE only when the success event came.
bool TCP_PostAndWait(CTCPThread& thread, int nMessage);
bool TCP_Connect(CTCPThread& thread);
bool TCP_WriteData(CTCPThread& thread);
// Waits (through a receive request) until bytes have arrived, then takes up to n of them from
// g_ReceiveQueue (queue mode) or from the front of the session receive buffer; -1 when none came.
int TCP_ReadData(CTCPThread& thread, uint8_t* pBuffer, int n);
bool TCP_Disconnect(CTCPThread& thread);
bool TCP_StopThread(CTCPThread& thread);

// The raw data connection of the fast path. Its one consumer is the fast path, which sends and
// receives on it directly; nothing else reads it.
class DATASocket {
public:
    DATASocket() = default;
    ~DATASocket();
    DATASocket(const DATASocket&) = delete;
    DATASocket& operator=(const DATASocket&) = delete;

    // Connects to host:port (host at most 99 characters; a longer text is refused).
    bool ConnectServer(const std::string& strHost, int nPort);
    bool ShutDown();
    bool IsConnected() const { return m_bConnected.load(); }

    // Sends the n bytes, waiting for room at most wait in all; nBytes tells how many went.
    SocketResult Send(const uint8_t* pBytes, int n, Milliseconds wait);
    // Takes up to n bytes, waiting at most wait for the first.
    SocketResult Receive(uint8_t* pBuffer, int n, Milliseconds wait);
    // The peer has closed the connection: tells the user and marks the connection down.
    void OnClose(int nError);
    // After the last byte of a send: ends the sending direction and listens until deadline for the
    // peer's close. False when the peer reset the connection before it had acknowledged every data
    // byte (it dropped bytes it was sent); a clean close, a reset after the last byte was taken,
    // or none before the deadline, is true.
    bool EndSendingCleanly(Clock::TimePoint deadline);

private:
    CSocket m_socket;
    std::atomic<bool> m_bConnected{false};
    std::string m_szHost;
    int m_nPort = 0;
};

inline constexpr size_t kDataSocketHostMax = 99;
// How long the data connection's connect may take.
inline constexpr Milliseconds kDataConnectWait{6000};
