#include "links/TcpThread.h"

#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "links/Frames.h"
#include "links/JobState.h"
#include "links/StatusLog.h"
#include "platform/ToolTraits.h"
#include "platform/Format.h"

CEvent g_evTcpSendDone(CEvent::Reset::Auto, false);
std::atomic<int> g_nRecvPollCount{0};

namespace {

// A send stops this long before its poster gives up, so that the poster still sees how far it got.
constexpr Milliseconds kSendAnswerMargin{250};
// While a receive request polls, the thread looks at the socket at least this often.
constexpr Milliseconds kPollingSlice{2};

// " %02x" for each byte, the password bytes of a PASSWORD_REQ masked, behind the given head.
std::string DumpWithHead(const std::string& strHead, const uint8_t* pBytes, int nLength) {
    const std::string strDump = DumpFrameBytes("", pBytes, nLength);
    const size_t nBytesAt = strDump.find("]:");
    return strHead + (nBytesAt == std::string::npos ? std::string() : strDump.substr(nBytesAt + 2));
}

const LinkTextTraits& LinkTexts() { return GetToolTraits().linkTexts; }

// The upgrade tool's sign that a receive request polls on: ".-" at the poll counts 0 and 19.
void MarkReceivePoll() {
    constexpr int kMarkEvery = 19;
    if (LinkTexts().bReceivePollMarks && g_nRecvPollCount.load() % kMarkEvery == 0) {
        MonitorPrint(".-");
    }
}

// The error code a trace line shows for a failed socket call.
int SocketErrorCode(const SocketResult& result) {
    switch (result.eStatus) {
        case SocketStatus::TimedOut:
            return ETIMEDOUT;
        case SocketStatus::Cancelled:
            return ECANCELED;
        default:
            return result.nError;
    }
}

}  // namespace

// ---- CTcpEventPair ------------------------------------------------------------------------------

void CTcpEventPair::Answer(bool bOk) {
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (m_eState != State::Pending) {
            return;
        }
        m_eState = bOk ? State::Succeeded : State::Failed;
    }
    m_cv.notify_all();
}

bool CTcpEventPair::IsWaiting() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return !m_bGivenUp && m_eState == State::Pending;
}

bool CTcpEventPair::Wait() {
    std::unique_lock<std::mutex> lock(m_mutex);
    GetClock().WaitUntil(lock, m_cv, m_tGiveUp, [this] { return m_eState != State::Pending; });
    if (m_eState == State::Pending) {
        m_bGivenUp = true;
    }
    return m_eState == State::Succeeded;
}

// ---- CTCPThread: life of the thread ---------------------------------------------------------------

CTCPThread::CTCPThread() : m_wakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

CTCPThread::~CTCPThread() {
    if (m_thread.joinable()) {
        CancelBlockingCall();
        PostQuitMessage();
        m_thread.join();
    }
    if (m_wakeFd >= 0) {
        ::close(m_wakeFd);
    }
}

bool CTCPThread::CreateThread() {
    if (m_bStarted.load() || m_wakeFd < 0) {
        return false;
    }
    m_thread = std::thread([this] { Run(); });
    m_bStarted.store(true);
    return true;
}

void CTCPThread::Run() {
    InitInstance();
    while (ServeRequests()) {
        OnReceive();
        LookAtDeferredReceives();
        WaitForWork();
    }
    ExitInstance();
    m_bEnded.store(true);
    m_evEnded.Set();
}

bool CTCPThread::ServeRequests() {
    while (std::optional<Request> request = m_queue.TryGet()) {
        switch (request->nMessage) {
            case 0:
                return false;
            case WM_TCP_CONNECT:
                OnSocketConnect(request->pPair);
                break;
            case WM_TCP_CLOSE:
                OnSocketClose(request->pPair);
                break;
            case WM_TCP_SEND:
                OnSocketSend(request->pPair);
                break;
            case WM_TCP_RECEIVE:
                OnSocketReceive(request->pPair);
                break;
            default:
                SetResultEvent(request->pPair, false);
                break;
        }
    }
    return true;
}

void CTCPThread::InitInstance() {
    // The result of making the socket is not looked at: a connect makes a fresh one when needed.
    int nError = 0;
    m_socket.Create(nError);
}

void CTCPThread::ExitInstance() {
    m_socket.Close();
    m_bConnected.store(false);
    // Requests that never got their turn are answered, so no poster waits for nothing.
    for (DeferredReceive& deferred : m_deferredReceives) {
        SetResultEvent(deferred.pPair, false);
    }
    m_deferredReceives.clear();
    while (std::optional<Request> request = m_queue.TryGet()) {
        if (request->pPair) {
            SetResultEvent(request->pPair, false);
        }
    }
}

void CTCPThread::PostThreadMessage(int nMessage, std::shared_ptr<CTcpEventPair> pPair) {
    m_queue.Post(Request{nMessage, std::move(pPair)});
    Wake();
}

void CTCPThread::PostQuitMessage() {
    m_queue.Post(Request{0, nullptr});
    Wake();
}

bool CTCPThread::HasEnded() const { return !m_bStarted.load() || m_bEnded.load(); }

bool CTCPThread::WaitForEnd(Milliseconds timeout) { return HasEnded() || m_evEnded.WaitFor(timeout); }

void CTCPThread::Wake() {
    const uint64_t qwOne = 1;
    [[maybe_unused]] const ssize_t nWritten = ::write(m_wakeFd, &qwOne, sizeof qwOne);
    {
        std::lock_guard<std::mutex> guard(m_wakeMutex);
        m_bWake = true;
    }
    m_cvWake.notify_all();
}

void CTCPThread::WaitForWork() {
    pollfd fds[2] = {{m_wakeFd, POLLIN, 0}, {-1, POLLIN, 0}};
    if (WantsToRead()) {
        fds[1].fd = m_socket.Descriptor();
    }
    // With a receive request polling, time matters: look at the descriptors without waiting, then
    // wait a short slice on the process clock. Otherwise only a post or the socket can wake us.
    const bool bPolling = !m_deferredReceives.empty();
    const int nReady = ::poll(fds, 2, bPolling ? 0 : -1);
    if (nReady > 0 && (fds[0].revents & POLLIN) != 0) {
        uint64_t qwDrained = 0;
        [[maybe_unused]] const ssize_t nRead = ::read(m_wakeFd, &qwDrained, sizeof qwDrained);
    }
    if (!bPolling || nReady != 0) {
        std::lock_guard<std::mutex> guard(m_wakeMutex);
        m_bWake = false;
        return;
    }
    Clock::TimePoint tUntil = ClockNow() + kPollingSlice;
    for (const DeferredReceive& deferred : m_deferredReceives) {
        tUntil = std::min(tUntil, deferred.tNextLook);
    }
    std::unique_lock<std::mutex> lock(m_wakeMutex);
    GetClock().WaitUntil(lock, m_cvWake, tUntil, [this] { return m_bWake; });
    m_bWake = false;
}

// ---- Settings handed over by the callers --------------------------------------------------------

void CTCPThread::SetServer(const std::string& strHost, int nPort) {
    std::lock_guard<std::mutex> guard(m_serverMutex);
    m_szHost = strHost.substr(0, kTcpHostMax);
    m_nPort = nPort;
}

std::string CTCPThread::GetHost() const {
    std::lock_guard<std::mutex> guard(m_serverMutex);
    return m_szHost;
}

int CTCPThread::GetPort() const {
    std::lock_guard<std::mutex> guard(m_serverMutex);
    return m_nPort;
}

void CTCPThread::SetBuffers(CSessionBuffer& send, CSessionBuffer& recv) {
    m_pSendBuffer.store(&send);
    m_pRecvBuffer.store(&recv);
    Wake();
}

void CTCPThread::SetTransferDlg(std::shared_ptr<CTransferCancelSink> pDlg) {
    std::lock_guard<std::mutex> guard(m_dlgMutex);
    m_pTransferDlg = std::move(pDlg);
}

void CTCPThread::CancelBlockingCall() {
    m_socket.Cancel();
    m_evCancel.Set();
}

void CTCPThread::NotifyRoom() {
    if (m_bRoomWanted.exchange(false)) {
        Wake();
    }
}

// ---- Request handlers ---------------------------------------------------------------------------

void CTCPThread::OnSocketConnect(const std::shared_ptr<CTcpEventPair>& pPair) {
    if (m_bConnected.load()) {
        SetResultEvent(pPair, true);
        return;
    }
    int nError = 0;
    if (!m_socket.Create(nError)) {
        WriteTraceLinef("Socket creation failed: %s", std::strerror(nError));
        SetResultEvent(pPair, false);
        return;
    }
    m_evCancel.ResetEvent();
    const std::string strHost = GetHost();
    m_bBlocking.store(true);
    const SocketResult result = m_socket.Connect(strHost, GetPort(), pPair->GiveUpTime());
    m_bBlocking.store(false);
    if (!result.Ok()) {
        WriteTraceLinef("Connect to %s:%d failed: %s", strHost.c_str(), GetPort(),
                        DescribeSocketResult(result).c_str());
        m_socket.Close();
        SetResultEvent(pPair, false);
        return;
    }
    m_bNoRoomNoted = false;
    OnConnect();
    SetResultEvent(pPair, true);
}

void CTCPThread::OnSocketClose(const std::shared_ptr<CTcpEventPair>& pPair) {
    if (LinkTexts().bLogCloseRequest) {
        MonitorPrint("OnSocketClose");
    }
    // A socket the peer has closed is released here too.
    m_socket.Close();
    m_bConnected.store(false);
    SetResultEvent(pPair, true);
}

void CTCPThread::OnSocketSend(const std::shared_ptr<CTcpEventPair>& pPair) {
    if (!m_bConnected.load()) {
        MonitorPrint("Socket has been closed");
        if (m_bCancelOnClose.load()) {
            std::shared_ptr<CTransferCancelSink> pDlg;
            {
                std::lock_guard<std::mutex> guard(m_dlgMutex);
                pDlg = m_pTransferDlg;
            }
            if (pDlg) {
                pDlg->OnTransferCancel();
            }
        }
        SetResultEvent(pPair, false);
        return;
    }
    CSessionBuffer* pSend = m_pSendBuffer.load();
    // A request whose poster has already given up sends nothing.
    if (pSend == nullptr || !pPair->IsWaiting()) {
        SetResultEvent(pPair, false);
        return;
    }

    const std::vector<uint8_t> abBytes = pSend->Pending();
    const int nCount = static_cast<int>(abBytes.size());
    const Clock::TimePoint tStop = pPair->GiveUpTime() - kSendAnswerMargin;
    int nSent = 0;
    bool bSent = false;
    m_bBlocking.store(true);
    for (int nTry = 0; nTry <= kTcpSendRetries; ++nTry) {
        // A retry sends the bytes that have not gone yet.
        const SocketResult result = m_socket.Send(abBytes.data() + nSent, nCount - nSent, tStop);
        nSent += result.nBytes;
        if (nTry == 0 && LinkTexts().bTraceFirstSendTry) {
            WriteTraceLinef("%d/%d", result.Ok() ? result.nBytes : -1, nCount);
        }
        if (result.Ok()) {
            bSent = true;
            break;
        }
        WriteTraceLinef("The Socket Error Code is %d", SocketErrorCode(result));
        if (result.eStatus == SocketStatus::Closed) {
            OnClose(result.nError);
            break;
        }
        if (result.eStatus == SocketStatus::Cancelled || ClockNow() + kTcpSendRetryInterval >= tStop ||
            m_evCancel.WaitFor(kTcpSendRetryInterval)) {
            break;
        }
    }
    m_bBlocking.store(false);

    // What went out leaves the buffer (only while the poster waits: one that gave up finds the
    // buffer as it left it).
    pPair->WhileWaiting([&] {
        pSend->Consume(nSent);
        if (bSent) {
            g_evTcpSendDone.Set();
        }
    });
    if (bSent && nCount < 20) {
        WriteTraceLine(DumpWithHead(FormatText("%s[%d/%d]:", LinkTexts().szSendDumpTitle, nSent, nCount),
                                    abBytes.data(), nSent));
    }
    SetResultEvent(pPair, bSent);
}

void CTCPThread::OnSocketReceive(const std::shared_ptr<CTcpEventPair>& pPair) {
    if (IsDataWaiting()) {
        g_nRecvPollCount.store(0);
        SetResultEvent(pPair, true);
        return;
    }
    if (!m_bConnected.load() || g_nRecvPollCount.load() > kTcpReceivePollLimit) {
        g_nRecvPollCount.store(0);
        SetResultEvent(pPair, false);
        return;
    }
    // The request comes back after the poll interval; meanwhile the thread goes on taking bytes in.
    MarkReceivePoll();
    m_deferredReceives.push_back(DeferredReceive{pPair, ClockNow() + kTcpReceivePollInterval});
}

void CTCPThread::LookAtDeferredReceives() {
    const Clock::TimePoint now = ClockNow();
    std::vector<DeferredReceive> stillPolling;
    for (DeferredReceive& deferred : m_deferredReceives) {
        if (!deferred.pPair->IsWaiting()) {
            g_nRecvPollCount.store(0);
            continue;
        }
        if (IsDataWaiting()) {
            g_nRecvPollCount.store(0);
            SetResultEvent(deferred.pPair, true);
            continue;
        }
        if (now < deferred.tNextLook) {
            stillPolling.push_back(deferred);
            continue;
        }
        // The poll interval has passed: count it and look again.
        g_nRecvPollCount.fetch_add(1);
        if (!m_bConnected.load() || g_nRecvPollCount.load() > kTcpReceivePollLimit) {
            g_nRecvPollCount.store(0);
            SetResultEvent(deferred.pPair, false);
            continue;
        }
        MarkReceivePoll();
        deferred.tNextLook = now + kTcpReceivePollInterval;
        stillPolling.push_back(deferred);
    }
    m_deferredReceives.swap(stillPolling);
}

bool CTCPThread::IsDataWaiting() const {
    if (g_bQueueMode.load()) {
        return !g_ReceiveQueue.IsEmpty();
    }
    const CSessionBuffer* pRecv = m_pRecvBuffer.load();
    return pRecv != nullptr && pRecv->Count() > 0;
}

// ---- The control socket's notifications ----------------------------------------------------------

bool CTCPThread::WantsToRead() const {
    // Without room the socket is left unread (and unpolled) until a reader makes some; a closed
    // connection is not looked at again.
    return m_bConnected.load() && m_pRecvBuffer.load() != nullptr && !m_bRoomWanted.load();
}

int CTCPThread::FreeRoom(const CSessionBuffer& recv) const {
    return g_bQueueMode.load() ? g_ReceiveQueue.GetFreeSpace() : recv.Size() - recv.Count();
}

bool CTCPThread::HaveRoom(const CSessionBuffer& recv) {
    if (FreeRoom(recv) > 0) {
        return true;
    }
    // Readers say so when they make room from now on; a look once more catches one that made room
    // before it could see the request.
    m_bRoomWanted.store(true);
    const int nFree = FreeRoom(recv);
    if (nFree > 0) {
        m_bRoomWanted.store(false);
        return true;
    }
    if (!m_bNoRoomNoted) {
        WriteTraceLinef("TCP s/w buffer full, remaining = %d", nFree);
        m_bNoRoomNoted = true;
    }
    return false;
}

void CTCPThread::OnReceive() {
    CSessionBuffer* pRecv = m_pRecvBuffer.load();
    if (!m_bConnected.load() || pRecv == nullptr) {
        return;
    }
    m_bRoomWanted.store(false);
    // A bounded drain: the socket is read until it has nothing more or the room is used up. This
    // thread is the only writer of the buffer and the queue, so the room it finds stays there.
    uint8_t abPiece[kTcpReceivePiece];
    while (HaveRoom(*pRecv)) {
        SocketResult result;
        if (g_bQueueMode.load()) {
            result = m_socket.Receive(abPiece, std::min(g_ReceiveQueue.GetFreeSpace(), kTcpReceivePiece));
            if (result.Ok()) {
                g_ReceiveQueue.Write(abPiece, result.nBytes);
            } else if (result.eStatus == SocketStatus::Failed && LinkTexts().bReceiveErrorLines) {
                WriteTraceLine("Receive socket error");
            }
        } else {
            int nNewCount = 0;
            std::string strDump;
            // The bytes go straight into the buffer, under its lock (the readers take them out under
            // the same lock).
            result = pRecv->WithLock([&](uint8_t* pData, int& nCount, int nCapacity) {
                const SocketResult piece =
                    m_socket.Receive(pData + nCount, std::min(nCapacity - nCount, kTcpReceivePiece));
                if (piece.Ok()) {
                    nCount += piece.nBytes;
                    if (nCount < LinkTexts().nReceivedDumpBelow) {
                        strDump = DumpWithHead(FormatText("Socket-Received[+%d=%d]:", piece.nBytes, nCount), pData,
                                               nCount);
                    }
                }
                nNewCount = nCount;
                return piece;
            });
            if (!strDump.empty()) {
                WriteTraceLine(strDump);
            }
            if (result.eStatus == SocketStatus::Failed && LinkTexts().bReceiveErrorLines) {
                WriteTraceLinef("Receive socket error, size : %d", nNewCount);
            }
        }
        if (result.Ok()) {
            m_bNoRoomNoted = false;
            m_evReceived.Set();
            continue;
        }
        if (result.eStatus == SocketStatus::Closed || result.eStatus == SocketStatus::Failed) {
            OnClose(result.nError);
        }
        return;
    }
}

void CTCPThread::OnConnect() {
    m_bConnected.store(true);
    MonitorPrint("In OnConnect..");
}

void CTCPThread::OnClose(int nError) {
    if (!m_bConnected.exchange(false)) {
        return;
    }
    MonitorPrint(" ");
    MonitorPrint("\nSocket Closed...");
    switch (nError) {
        case ENETDOWN:
            MonitorPrint("WSAENETDOWN");
            break;
        case ECONNRESET:
            MonitorPrint("WSAECONNRESET");
            break;
        case ECONNABORTED:
            MonitorPrint("WSAECONNABORTED");
            break;
        default:
            break;
    }
    // A reader waiting for bytes learns of the loss at once.
    m_evReceived.Set();
}

// ---- Caller side --------------------------------------------------------------------------------

bool TCP_StartThread(CTCPThread& thread) {
    g_abSendBuffer.Clear();
    g_abRecvBuffer.Clear();
    return thread.CreateThread();
}

bool TCP_PostAndWait(CTCPThread& thread, int nMessage) {
    auto pPair = std::make_shared<CTcpEventPair>(ClockNow() + GetToolTraits().tcpRequestWait);
    thread.PostThreadMessage(nMessage, pPair);
    return pPair->Wait();
}

bool TCP_Connect(CTCPThread& thread) {
    const std::string strHost = g_strDestination.Get();
    thread.SetServer(strHost, SYSTEM_TCP_PORT);
    MonitorPrintf("IP : %s", thread.GetHost().c_str());
    if (!TCP_PostAndWait(thread, WM_TCP_CONNECT)) {
        return false;
    }
    thread.SetBuffers(g_abSendBuffer, g_abRecvBuffer);
    return true;
}

bool TCP_WriteData(CTCPThread& thread) { return TCP_PostAndWait(thread, WM_TCP_SEND); }

int TCP_ReadData(CTCPThread& thread, uint8_t* pBuffer, int n) {
    if (!TCP_PostAndWait(thread, WM_TCP_RECEIVE)) {
        return -1;
    }
    int nTaken = 0;
    if (g_bQueueMode.load()) {
        nTaken = g_ReceiveQueue.Read(pBuffer, n);
    } else {
        nTaken = g_abRecvBuffer.WithLock([&](uint8_t* pData, int& nCount, int) {
            const int nTake = std::clamp(n, 0, nCount);
            std::memcpy(pBuffer, pData, static_cast<size_t>(nTake));
            std::memmove(pData, pData + nTake, static_cast<size_t>(nCount - nTake));
            nCount -= nTake;
            return nTake;
        });
    }
    thread.NotifyRoom();
    return nTaken;
}

bool TCP_Disconnect(CTCPThread& thread) {
    // A connect or send that still blocks (its poster gave up) would hold the close back.
    if (thread.IsBlocking()) {
        thread.CancelBlockingCall();
    }
    return TCP_PostAndWait(thread, WM_TCP_CLOSE);
}

bool TCP_StopThread(CTCPThread& thread) {
    thread.CancelBlockingCall();
    thread.PostQuitMessage();
    constexpr int kChecks = 11;
    constexpr Milliseconds kCheckInterval{500};
    for (int nCheck = 1; nCheck <= kChecks; ++nCheck) {
        if (thread.HasEnded()) {
            return true;
        }
        if (nCheck < kChecks) {
            thread.WaitForEnd(kCheckInterval);
        }
    }
    return false;
}

// ---- DATASocket ---------------------------------------------------------------------------------

DATASocket::~DATASocket() { m_socket.Close(); }

bool DATASocket::ConnectServer(const std::string& strHost, int nPort) {
    if (strHost.size() > kDataSocketHostMax) {
        WriteTraceLinef("DATASocket: the host text is longer than %zu characters", kDataSocketHostMax);
        return false;
    }
    m_szHost = strHost;
    m_nPort = nPort;
    int nError = 0;
    if (!m_socket.Create(nError)) {
        if (LinkTexts().bDataConnectLines) {
            MonitorPrintf(" [ERROR] TCP Socket Create()[error:%d]\n", nError);
        } else {
            WriteTraceLinef("DATASocket: socket creation failed: %s", std::strerror(nError));
        }
        return false;
    }
    const SocketResult result = m_socket.Connect(m_szHost, m_nPort, ClockNow() + kDataConnectWait);
    if (!result.Ok()) {
        WriteTraceLinef("DATASocket: connect to %s:%d failed: %s", m_szHost.c_str(), m_nPort,
                        DescribeSocketResult(result).c_str());
        m_bConnected.store(false);
        m_socket.Close();
        return false;
    }
    m_bConnected.store(true);
    if (LinkTexts().bDataConnectLines) {
        MonitorPrint(" TCP Socket Connect() : success \n");
    }
    return true;
}

bool DATASocket::ShutDown() {
    MonitorPrint("DATASocket ShutDown...");
    WriteTraceLine("DATASocket ShutDown...");
    m_bConnected.store(false);
    m_socket.Close();
    return true;
}

SocketResult DATASocket::Send(const uint8_t* pBytes, int n, Milliseconds wait) {
    return m_socket.Send(pBytes, n, ClockNow() + wait);
}

SocketResult DATASocket::Receive(uint8_t* pBuffer, int n, Milliseconds wait) {
    return m_socket.ReceiveWait(pBuffer, n, ClockNow() + wait);
}

bool DATASocket::EndSendingCleanly(Clock::TimePoint deadline) {
    if (!m_socket.IsOpen()) {
        return false;
    }
    ::shutdown(m_socket.Descriptor(), SHUT_WR);
    uint8_t abDrain[256];
    for (;;) {
        const SocketResult result = m_socket.ReceiveWait(abDrain, sizeof abDrain, deadline);
        if (result.eStatus == SocketStatus::Done) {
            continue;
        }
        if (result.eStatus == SocketStatus::Closed) {
            // A reset drops whatever the peer had not acknowledged. Once it had every data byte,
            // the reset is its way to end; the count still holds the FIN of the shut-down.
            int nUnacknowledged = 0;
            const bool bCounted = ::ioctl(m_socket.Descriptor(), SIOCOUTQ, &nUnacknowledged) == 0;
            return result.nError == 0 || (bCounted && nUnacknowledged <= 1);
        }
        return result.eStatus == SocketStatus::TimedOut;
    }
}

void DATASocket::OnClose(int) {
    if (!m_bConnected.exchange(false)) {
        return;
    }
    MessageBoxRequest request;
    request.strText = "RVT Client Program is terminated. The TCP connection is closed!";
    request.nStyle = MB_OK;
    GetFrontEnd().AskMessageBox(request);
}
