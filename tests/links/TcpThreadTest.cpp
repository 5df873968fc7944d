// The LAN link's control thread and data socket against a plain loopback peer: the four requests
// and their answers, the receive path into the session buffer and the queue (no byte lost or
// doubled, also when the reader lags behind), the send path (nothing sent or changed for a poster
// that has given up, the unsent tail kept), the close seen from either side, the end of the
// thread, and the lines that differ between the two tools. Long waits run on a driven clock.
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <memory>
#include <numeric>
#include <random>
#include <sstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "links/Frames.h"
#include "links/JobState.h"
#include "links/StatusLog.h"
#include "links/TcpThread.h"
#include "platform/ToolTraits.h"
#include "tests/support/TcpTestPeer.h"
#include "tests/support/FastClock.h"
#include "tests/support/HeadlessFrontEnd.h"
#include "tests/support/PollUntil.h"
#include "tests/support/ScopedGlobals.h"
#include "tests/support/StepClock.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextFiles.h"

namespace {

using std::chrono::milliseconds;

std::vector<uint8_t> PatternBytes(size_t nCount, uint32_t dwSeed) {
    std::mt19937 random(dwSeed);
    std::vector<uint8_t> abBytes(nCount);
    for (uint8_t& byte : abBytes) {
        byte = static_cast<uint8_t>(random());
    }
    return abBytes;
}

class CRecordingCancelSink final : public CTransferCancelSink {
public:
    void OnTransferCancel() override { m_nCancels.fetch_add(1); }
    int Cancels() const { return m_nCancels.load(); }

private:
    std::atomic<int> m_nCancels{0};
};

class TcpThreadTest : public ::testing::Test {
protected:
    TcpThreadTest() : m_trace(m_dir.Path().string(), "12311200") {
        g_abSendBuffer.Reset(20480);
        g_abRecvBuffer.Reset(32768);
        g_ReceiveQueue.Reset(kReceiveQueueSize);
        g_bQueueMode.store(false);
        g_evTcpSendDone.ResetEvent();
        g_nRecvPollCount.store(0);
    }
    ~TcpThreadTest() override { g_bQueueMode.store(false); }

    // Posts a receive request on a thread of its own while clock runs; returns its answer and the
    // clock time it took. While the request polls, the poster and the control thread both wait on
    // the clock.
    std::pair<bool, Milliseconds> TimedReceiveRequest(CStepClock& clock) {
        std::atomic<bool> bDone{false};
        bool bAnswer = false;
        const Clock::TimePoint tStart = clock.Now();
        Clock::TimePoint tAnswered = tStart;
        std::thread poster([&] {
            bAnswer = TCP_PostAndWait(m_thread, WM_TCP_RECEIVE);
            tAnswered = clock.Now();
            bDone.store(true);
        });
        if (!clock.RunUntil([&] { return bDone.load(); }, 2)) {
            ADD_FAILURE() << "the receive request was not answered while both threads waited";
            clock.RunUntil([&] { return bDone.load(); }, 1);  // the poster's own give-up ends it
        }
        poster.join();
        return {bAnswer, std::chrono::duration_cast<Milliseconds>(tAnswered - tStart)};
    }

    // Starts the thread and connects it to the peer as TCP_Connect does, the peer's port aside.
    bool StartAndConnect(CTcpTestPeer& peer) {
        if (!TCP_StartThread(m_thread)) {
            return false;
        }
        m_thread.SetServer(peer.Host(), peer.Port());
        if (!TCP_PostAndWait(m_thread, WM_TCP_CONNECT)) {
            return false;
        }
        m_thread.SetBuffers(g_abSendBuffer, g_abRecvBuffer);
        return peer.Accept();
    }

    std::string TraceText() const {
        std::ifstream file(TraceFilePath());
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    bool HasMonitorLine(const std::string& strLine) const {
        const std::vector<std::string> lines = m_frontEnd.MonitorLines();
        return std::find(lines.begin(), lines.end(), strLine) != lines.end();
    }

    // Reads through TCP_ReadData until nCount bytes came (pieces of varying size), or a read fails.
    std::vector<uint8_t> ReadAll(size_t nCount) {
        std::vector<uint8_t> abGot;
        std::mt19937 random(7);
        std::vector<uint8_t> abPiece(5000);
        while (abGot.size() < nCount) {
            const int nWant = 1 + static_cast<int>(random() % abPiece.size());
            const int n = TCP_ReadData(m_thread, abPiece.data(), nWant);
            if (n < 0) {
                break;
            }
            abGot.insert(abGot.end(), abPiece.begin(), abPiece.begin() + n);
        }
        return abGot;
    }

    // Installs a step clock as the process clock until the thread has stopped.
    CStepClock& UseStepClock() {
        m_stepClock.emplace();
        m_stepClockScope.emplace(*m_stepClock);
        return *m_stepClock;
    }

    CTempDir m_dir;
    CScopedTraceLocation m_trace;
    CHeadlessFrontEnd m_frontEnd;
    // A test's fast clock or step clock, and its tool, where it wants them: they outlive the thread,
    // which reads the process clock and writes the tool's texts to the end.
    std::optional<CFastClock> m_fastClock;
    std::optional<CStepClock> m_stepClock;
    std::optional<CScopedClock> m_stepClockScope;
    std::optional<CScopedToolTraits> m_toolTraits;
    CTCPThread m_thread;
};

// ---- Receiving ----------------------------------------------------------------------------------

// More bytes than the session buffer (packet phase) or the queue (queue mode) holds arrive while
// the reader waits: the thread stops taking bytes in when the room is used up and goes on when the
// reader makes room, so every byte reaches the reader once, in order.
class TcpThreadReceivePathTest : public TcpThreadTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TcpThreadReceivePathTest, ALaggingReaderGetsEveryByteOnceInOrder) {
    const bool bQueueMode = GetParam();
    g_bQueueMode.store(bQueueMode);
    CTcpTestPeer peer;
    ASSERT_TRUE(StartAndConnect(peer));

    const std::vector<uint8_t> abSent = PatternBytes(150000, 11);
    std::thread sender([&] { peer.Send(abSent); });
    // The room fills up before the reader takes anything.
    ASSERT_TRUE(PollUntil([&] {
        return bQueueMode ? g_ReceiveQueue.GetFreeSpace() == 0 : g_abRecvBuffer.Count() == g_abRecvBuffer.Size();
    }));
    const std::vector<uint8_t> abGot = ReadAll(abSent.size());
    sender.join();

    EXPECT_EQ(abGot.size(), abSent.size());
    EXPECT_TRUE(abGot == abSent);
    EXPECT_NE(TraceText().find("TCP s/w buffer full, remaining = 0"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(PacketPhaseAndQueueMode, TcpThreadReceivePathTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("QueueMode") : std::string("PacketPhase");
                         });

TEST_F(TcpThreadTest, AReceiveRequestFindingBytesIsAnsweredAtOnce) {
    CTcpTestPeer peer;
    ASSERT_TRUE(StartAndConnect(peer));
    ASSERT_TRUE(peer.Send({0x02, 0x10, 0x10, 0x03}));
    ASSERT_TRUE(PollUntil([] { return g_abRecvBuffer.Count() == 4; }));

    CStepClock& clock = UseStepClock();
    const auto [bAnswer, elapsed] = TimedReceiveRequest(clock);
    EXPECT_TRUE(bAnswer);
    EXPECT_EQ(elapsed, Milliseconds(0)) << "the request waited for a poll";
    EXPECT_EQ(g_nRecvPollCount.load(), 0);
    EXPECT_NE(TraceText().find("Socket-Received[+4=4]: 02 10 10 03"), std::string::npos);
}

TEST_F(TcpThreadTest, AReceiveRequestWithNothingArrivingFailsAfterTwentyOnePolls) {
    CTcpTestPeer peer;
    ASSERT_TRUE(StartAndConnect(peer));
    CStepClock& clock = UseStepClock();

    const auto [bAnswer, elapsed] = TimedReceiveRequest(clock);
    EXPECT_FALSE(bAnswer);
    // The failure comes at the look after the 20th poll count: 21 intervals of 50 ms.
    EXPECT_EQ(elapsed, milliseconds(1050));
    EXPECT_EQ(g_nRecvPollCount.load(), 0);
}

TEST_F(TcpThreadTest, BytesArrivingDuringTheRequestsPollingAnswerIt) {
    CTcpTestPeer peer;
    ASSERT_TRUE(StartAndConnect(peer));
    std::thread late([&] {
        // Once the request has counted a poll, it is waiting for bytes.
        PollUntil([] { return g_nRecvPollCount.load() > 0; });
        peer.Send({0x41});
    });
    EXPECT_TRUE(TCP_PostAndWait(m_thread, WM_TCP_RECEIVE));
    late.join();
    uint8_t byGot = 0;
    EXPECT_EQ(TCP_ReadData(m_thread, &byGot, 1), 1);
    EXPECT_EQ(byGot, 0x41);
}

// ---- Sending ------------------------------------------------------------------------------------

TEST_F(TcpThreadTest, ASendWritesThePendingBytesAndEmptiesTheBuffer) {
    CTcpTestPeer peer;
    ASSERT_TRUE(StartAndConnect(peer));
    g_abAdminPassword.Set(AdminPassword{'9', '8', '7', '6'});
    const std::vector<uint8_t> frame = BuildPasswordReq(g_abAdminPassword.Get());
    ASSERT_TRUE(AppendSendBuffer(frame));

    ASSERT_TRUE(TCP_WriteData(m_thread));
    EXPECT_EQ(peer.Receive(frame.size()), frame);
    EXPECT_EQ(g_abSendBuffer.Count(), 0);
    EXPECT_TRUE(g_evTcpSendDone.IsSet());
    // The dump of a short send leaves the password out.
    const std::string strTrace = TraceText();
    EXPECT_NE(strTrace.find("RAWWriteData[9/9]: 02 10 18 04 03\n"), std::string::npos);
    EXPECT_EQ(strTrace.find("39 38 37 36"), std::string::npos);
    g_abAdminPassword.Set(AdminPassword{});
}

struct ClosedSendCase {
    bool bCancelOnClose;
    int nCancels;
};

class TcpThreadClosedSendTest : public TcpThreadTest, public ::testing::WithParamInterface<ClosedSendCase> {};

TEST_P(TcpThreadClosedSendTest, ASendOnAClosedSocketFailsAndCancelsTheTransferWhenAsked) {
    CTcpTestPeer peer;
    ASSERT_TRUE(StartAndConnect(peer));
    auto pSink = std::make_shared<CRecordingCancelSink>();
    m_thread.SetTransferDlg(pSink);
    m_thread.SetCancelOnClose(GetParam().bCancelOnClose);
    peer.CloseConnection();
    ASSERT_TRUE(PollUntil([&] { return !m_thread.IsConnected(); }));

    const uint8_t abByte[1] = {0x18};
    ASSERT_TRUE(AppendSendBuffer(abByte, 1));
    EXPECT_FALSE(TCP_WriteData(m_thread));
    EXPECT_TRUE(HasMonitorLine("Socket has been closed"));
    EXPECT_EQ(pSink->Cancels(), GetParam().nCancels);
    EXPECT_FALSE(g_evTcpSendDone.IsSet());
}

// Named, so that the test's name never holds the case's padding bytes.
INSTANTIATE_TEST_SUITE_P(CancelOnClose, TcpThreadClosedSendTest,
                         ::testing::Values(ClosedSendCase{true, 1}, ClosedSendCase{false, 0}),
                         [](const ::testing::TestParamInfo<ClosedSendCase>& info) {
                             return info.param.bCancelOnClose ? "Cancels" : "LeavesTheTransfer";
                         });

TEST_F(TcpThreadTest, ASendWhosePosterHasGivenUpSendsAndChangesNothing) {
    CTcpTestPeer peer;
    ASSERT_TRUE(StartAndConnect(peer));
    const uint8_t abBytes[3] = {1, 2, 3};
    ASSERT_TRUE(AppendSendBuffer(abBytes, 3));

    // A pair whose poster gave up before the thread came to the request.
    auto pPair = std::make_shared<CTcpEventPair>(ClockNow());
    EXPECT_FALSE(pPair->Wait());
    m_thread.PostThreadMessage(WM_TCP_SEND, pPair);

    EXPECT_TRUE(peer.Receive(3, milliseconds(300)).empty());
    EXPECT_EQ(g_abSendBuffer.Count(), 3);
    EXPECT_FALSE(g_evTcpSendDone.IsSet());
}

// A peer that stops reading makes a send block: the thread stops it before its poster gives up,
// so the poster sees the failure and the buffer keeps exactly the bytes that did not go. Once the
// peer reads again, the next send delivers that tail: the peer gets every byte once.
TEST_F(TcpThreadTest, ABlockedSendKeepsItsUnsentTailForTheNextSend) {
    CFastClock& clock = m_fastClock.emplace();
    CTcpTestPeer peer("127.0.0.1", 0, 4, 4096);
    ASSERT_TRUE(StartAndConnect(peer));

    std::vector<uint8_t> abAppended;
    bool bBlocked = false;
    for (int nWrite = 0; nWrite < 2000 && !bBlocked; ++nWrite) {
        const std::vector<uint8_t> abPiece = PatternBytes(10000, static_cast<uint32_t>(nWrite));
        ASSERT_EQ(g_abSendBuffer.Count(), 0);
        ASSERT_TRUE(AppendSendBuffer(abPiece.data(), static_cast<int>(abPiece.size())));
        abAppended.insert(abAppended.end(), abPiece.begin(), abPiece.end());
        const Clock::TimePoint tPosted = clock.Now();
        bBlocked = !TCP_WriteData(m_thread);
        if (bBlocked) {
            // Answered by the thread, not by the poster's own time-out.
            EXPECT_LT(clock.Now() - tPosted, GetToolTraits().tcpRequestWait);
        }
    }
    ASSERT_TRUE(bBlocked);
    const int nTail = g_abSendBuffer.Count();
    EXPECT_GT(nTail, 0);
    EXPECT_FALSE(m_thread.IsBlocking());

    std::vector<uint8_t> abReceived;
    std::thread reader([&] { abReceived = peer.Receive(abAppended.size(), std::chrono::seconds(20)); });
    EXPECT_TRUE(TCP_WriteData(m_thread));
    reader.join();
    EXPECT_EQ(g_abSendBuffer.Count(), 0);
    EXPECT_EQ(abReceived.size(), abAppended.size());
    EXPECT_TRUE(abReceived == abAppended);
}

// ---- Connecting and closing ---------------------------------------------------------------------

struct PeerCloseCase {
    const char* szName;
    bool bReset;
    const char* szExtraLine;  // nullptr: none
};

class TcpThreadPeerCloseTest : public TcpThreadTest, public ::testing::WithParamInterface<PeerCloseCase> {};

TEST_P(TcpThreadPeerCloseTest, APeerThatClosesIsSeenAsAClosedControlSocket) {
    CTcpTestPeer peer;
    ASSERT_TRUE(StartAndConnect(peer));
    ASSERT_TRUE(m_thread.IsConnected());
    EXPECT_TRUE(HasMonitorLine("In OnConnect.."));

    peer.CloseConnection(GetParam().bReset);
    ASSERT_TRUE(PollUntil([&] { return !m_thread.IsConnected(); }));
    const char* szLastLine = GetParam().szExtraLine != nullptr ? GetParam().szExtraLine : "\nSocket Closed...";
    EXPECT_TRUE(PollUntil([&] { return HasMonitorLine(szLastLine); }));
    EXPECT_TRUE(HasMonitorLine("\nSocket Closed..."));
    // A receive request on the closed socket fails without polling.
    EXPECT_FALSE(TCP_PostAndWait(m_thread, WM_TCP_RECEIVE));
    EXPECT_TRUE(TCP_Disconnect(m_thread));
}

INSTANTIATE_TEST_SUITE_P(Closes, TcpThreadPeerCloseTest,
                         ::testing::Values(PeerCloseCase{"Orderly", false, nullptr},
                                           PeerCloseCase{"Reset", true, "WSAECONNRESET"}),
                         [](const ::testing::TestParamInfo<PeerCloseCase>& info) { return info.param.szName; });

TEST_F(TcpThreadTest, TcpConnectReachesPort5002OfTheDestinationAndHandsOverTheBuffers) {
    const std::string strHost = FreshLoopbackAddress();
    CTcpTestPeer peer(strHost, SYSTEM_TCP_PORT);
    ASSERT_TRUE(peer.IsListening());
    g_strDestination.Set(strHost);
    ASSERT_TRUE(TCP_StartThread(m_thread));

    ASSERT_TRUE(TCP_Connect(m_thread));
    EXPECT_TRUE(HasMonitorLine("IP : " + strHost));
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(peer.Send({0x55, 0x66}));
    uint8_t abGot[2] = {};
    EXPECT_EQ(TCP_ReadData(m_thread, abGot, 2), 2);
    EXPECT_EQ(abGot[0], 0x55);
    EXPECT_EQ(abGot[1], 0x66);
    // Connected already: answered success at once.
    EXPECT_TRUE(TCP_PostAndWait(m_thread, WM_TCP_CONNECT));
}

TEST_F(TcpThreadTest, ARefusedConnectFailsAtOnce) {
    // Nothing listens on this process's own loopback address.
    ASSERT_TRUE(TCP_StartThread(m_thread));
    m_thread.SetServer(FreshLoopbackAddress(), SYSTEM_TCP_PORT);

    // Answered by the refusal, not by the poster giving up.
    const auto tStart = std::chrono::steady_clock::now();
    EXPECT_FALSE(TCP_PostAndWait(m_thread, WM_TCP_CONNECT));
    EXPECT_LT(std::chrono::steady_clock::now() - tStart, GetToolTraits().tcpRequestWait);
    EXPECT_FALSE(m_thread.IsConnected());
    EXPECT_NE(TraceText().find("Connection refused"), std::string::npos);
}

// A listener whose queue is full never answers the handshake: the connect is given up after the
// poster's 6000 ms, and stopping the thread ends whatever still blocks.
TEST_F(TcpThreadTest, AConnectThatIsNeverAnsweredFailsAfterTheWaitAndTheThreadStops) {
    CFastClock& clock = m_fastClock.emplace();
    CTcpTestPeer peer("127.0.0.1", 0, 0);
    ASSERT_TRUE(peer.FillBacklog());
    ASSERT_TRUE(TCP_StartThread(m_thread));
    m_thread.SetServer(peer.Host(), peer.Port());

    const Clock::TimePoint tStart = clock.Now();
    EXPECT_FALSE(TCP_PostAndWait(m_thread, WM_TCP_CONNECT));
    EXPECT_GE(clock.Now() - tStart, GetToolTraits().tcpRequestWait);
    EXPECT_TRUE(TCP_StopThread(m_thread));
    EXPECT_TRUE(m_thread.HasEnded());
}

TEST_F(TcpThreadTest, StopThreadEndsTheThreadAndAnswersWhatIsLeft) {
    CTcpTestPeer peer;
    ASSERT_TRUE(StartAndConnect(peer));
    EXPECT_TRUE(TCP_Disconnect(m_thread));
    EXPECT_FALSE(m_thread.IsConnected());
    EXPECT_TRUE(TCP_StopThread(m_thread));
    EXPECT_TRUE(m_thread.HasEnded());
    // A request posted to an ended thread goes unanswered: the poster gives up.
    m_fastClock.emplace();
    EXPECT_FALSE(TCP_PostAndWait(m_thread, WM_TCP_RECEIVE));
}

TEST_F(TcpThreadTest, AHostTextIsCutTo255Characters) {
    m_thread.SetServer(std::string(300, '1'), SYSTEM_TCP_PORT);
    EXPECT_EQ(m_thread.GetHost(), std::string(255, '1'));
    EXPECT_EQ(m_thread.GetPort(), SYSTEM_TCP_PORT);
}

// ---- The data socket ----------------------------------------------------------------------------

TEST_F(TcpThreadTest, DataSocketConnectsSendsAndReceives) {
    CTcpTestPeer peer;
    DATASocket data;
    ASSERT_TRUE(data.ConnectServer("127.0.0.1", peer.Port()));
    ASSERT_TRUE(peer.Accept());
    EXPECT_TRUE(data.IsConnected());

    const std::vector<uint8_t> abOut = PatternBytes(70000, 3);
    EXPECT_TRUE(data.Send(abOut.data(), static_cast<int>(abOut.size()), milliseconds(5000)).Ok());
    EXPECT_EQ(peer.Receive(abOut.size()), abOut);

    ASSERT_TRUE(peer.Send({9, 8, 7}));
    uint8_t abIn[16] = {};
    const SocketResult result = data.Receive(abIn, sizeof abIn, milliseconds(5000));
    ASSERT_TRUE(result.Ok());
    EXPECT_EQ(result.nBytes, 3);
    EXPECT_TRUE(data.ShutDown());
    EXPECT_FALSE(data.IsConnected());
    EXPECT_TRUE(HasMonitorLine("DATASocket ShutDown..."));
}

TEST_F(TcpThreadTest, DataSocketRefusesWhatItCannotReach) {
    // Nothing listens on this process's own loopback address.
    const int nPort = SYSTEM_TCP_PORT;
    DATASocket data;
    EXPECT_FALSE(data.ConnectServer(FreshLoopbackAddress(), nPort));
    EXPECT_FALSE(data.IsConnected());
    EXPECT_FALSE(data.ConnectServer(std::string(100, '1'), nPort));
    EXPECT_FALSE(data.ConnectServer("not an address", nPort));
}

// This process's socket whose peer is the loopback listener on nPort; -1 when there is none.
int DescriptorConnectedTo(int nPort) {
    for (int fd = 0; fd < 1024; ++fd) {
        sockaddr_in address{};
        socklen_t nLength = sizeof address;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &nLength) == 0 && address.sin_family == AF_INET &&
            ntohs(address.sin_port) == nPort) {
            return fd;
        }
    }
    return -1;
}

// What the socket has sent that its peer has not acknowledged; -1 when it cannot be told.
int UnacknowledgedBytes(int fd) {
    int nCount = 0;
    return ::ioctl(fd, SIOCOUTQ, &nCount) == 0 ? nCount : -1;
}

// After the last byte of a send the data socket shuts its sending direction down; the FIN that
// goes then takes a sequence number of its own. A peer that took every data byte and resets as
// soon as the FIN arrives, before its kernel acknowledges the FIN (it holds that back a while),
// leaves the FIN alone unacknowledged: the peer had the whole send, and the send ends well.
// Each try checks that the reset did come at that moment; a peer slow enough to let the FIN's
// acknowledgement go first makes another try.
TEST_F(TcpThreadTest, DataSocketEndsWellOnAResetThatFindsOnlyTheFinUnacknowledged) {
    constexpr int kTries = 20;
    const std::vector<uint8_t> abOut = PatternBytes(5000, 5);
    bool bFinAlone = false;
    for (int nTry = 0; nTry < kTries && !bFinAlone; ++nTry) {
        CTcpTestPeer peer;
        DATASocket data;
        ASSERT_TRUE(data.ConnectServer("127.0.0.1", peer.Port()));
        ASSERT_TRUE(peer.Accept());
        const int fd = DescriptorConnectedTo(peer.Port());
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(data.Send(abOut.data(), static_cast<int>(abOut.size()), milliseconds(5000)).Ok());
        ASSERT_TRUE(PollUntil([&] { return UnacknowledgedBytes(fd) == 0; })) << "the data was never acknowledged";

        std::vector<uint8_t> abTaken;
        std::thread resetter([&] {
            abTaken = peer.Receive(abOut.size() + 1);  // up to the FIN
            peer.CloseConnection(true);
        });
        EXPECT_TRUE(data.EndSendingCleanly(ClockNow() + milliseconds(5000))) << "try " << nTry;
        resetter.join();
        EXPECT_EQ(abTaken, abOut);
        bFinAlone = UnacknowledgedBytes(fd) == 1;
    }
    EXPECT_TRUE(bFinAlone) << "no reset came while the FIN alone was unacknowledged in " << kTries << " tries";
}

TEST_F(TcpThreadTest, DataSocketOnCloseTellsTheUserOnce) {
    CTcpTestPeer peer;
    DATASocket data;
    ASSERT_TRUE(data.ConnectServer("127.0.0.1", peer.Port()));
    data.OnClose(0);
    data.OnClose(0);
    const std::vector<MessageBoxRequest> boxes = m_frontEnd.MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].strText, "RVT Client Program is terminated. The TCP connection is closed!");
    EXPECT_FALSE(data.IsConnected());
}

// ---- What each tool writes ------------------------------------------------------------------------

struct TcpToolCase {
    const char* szTool;
    const ToolTraits* pTraits;
    // A six-byte send: the trace lines it writes, in order, and lines it must not write.
    std::vector<std::string> sendLines;
    std::vector<std::string> sendLinesAbsent;
    size_t nLongestDumpedReceive;  // the most bytes the receive buffer holds and is still dumped
    int nPollMarks;                // ".-" lines of a receive request that polls until it fails
    bool bCloseRequestLine;        // "OnSocketClose"
    bool bDataConnectLine;         // the data socket's connect and create failure status lines
};

void PrintTo(const TcpToolCase& tool, std::ostream* pOut) { *pOut << tool.szTool; }

class TcpThreadToolTextsTest : public TcpThreadTest, public ::testing::WithParamInterface<TcpToolCase> {
protected:
    TcpThreadToolTextsTest() { m_toolTraits.emplace(*GetParam().pTraits); }

    bool TraceHas(const std::string& strText) const { return ContainsLine(TraceLineTexts(TraceText()), strText); }
    int CountMonitorLines(const std::string& strLine) const {
        const std::vector<std::string> lines = m_frontEnd.MonitorLines();
        return static_cast<int>(std::count(lines.begin(), lines.end(), strLine));
    }
};

TEST_P(TcpThreadToolTextsTest, ASendTracesAsTheToolDoes) {
    CTcpTestPeer peer;
    ASSERT_TRUE(StartAndConnect(peer));
    const std::vector<uint8_t> frame = {0x02, 0x11, 0x12, 0x00, 0x00, 0x03};
    ASSERT_TRUE(AppendSendBuffer(frame));
    ASSERT_TRUE(TCP_WriteData(m_thread));
    EXPECT_EQ(peer.Receive(frame.size()), frame);

    EXPECT_TRUE(ContainsLinesInOrder(TraceLineTexts(TraceText()), GetParam().sendLines))
        << "a send line is missing, or out of order";
    for (const std::string& strLine : GetParam().sendLinesAbsent) {
        EXPECT_FALSE(TraceHas(strLine)) << strLine;
    }
}

TEST_P(TcpThreadToolTextsTest, TheReceiveBufferIsDumpedUpToTheToolsCount) {
    CTcpTestPeer peer;
    ASSERT_TRUE(StartAndConnect(peer));
    const size_t nLongest = GetParam().nLongestDumpedReceive;
    ASSERT_TRUE(peer.Send(std::vector<uint8_t>(nLongest, 0x55)));
    ASSERT_TRUE(PollUntil([&] { return g_abRecvBuffer.Count() == static_cast<int>(nLongest); }));
    ASSERT_TRUE(peer.Send({0x66}));
    ASSERT_TRUE(PollUntil([&] { return g_abRecvBuffer.Count() == static_cast<int>(nLongest) + 1; }));
    // The receive thread writes the line after it has raised the count.
    ASSERT_TRUE(TCP_StopThread(m_thread));

    const std::string strTrace = TraceText();
    EXPECT_NE(strTrace.find("=" + std::to_string(nLongest) + "]:"), std::string::npos);
    EXPECT_EQ(strTrace.find("[+1=" + std::to_string(nLongest + 1) + "]:"), std::string::npos);
}

TEST_P(TcpThreadToolTextsTest, APollingReceiveRequestIsMarkedAsTheToolDoes) {
    CTcpTestPeer peer;
    ASSERT_TRUE(StartAndConnect(peer));
    CStepClock& clock = UseStepClock();
    EXPECT_FALSE(TimedReceiveRequest(clock).first);
    EXPECT_EQ(CountMonitorLines(".-"), GetParam().nPollMarks);
}

TEST_P(TcpThreadToolTextsTest, TheCloseRequestAndTheDataConnectionAreLoggedAsTheToolDoes) {
    CTcpTestPeer peer;
    ASSERT_TRUE(StartAndConnect(peer));
    EXPECT_TRUE(TCP_Disconnect(m_thread));
    EXPECT_EQ(HasMonitorLine("OnSocketClose"), GetParam().bCloseRequestLine);

    CTcpTestPeer dataPeer;
    DATASocket data;
    ASSERT_TRUE(data.ConnectServer("127.0.0.1", dataPeer.Port()));
    EXPECT_EQ(HasMonitorLine(" TCP Socket Connect() : success \n"), GetParam().bDataConnectLine);
}

TEST_P(TcpThreadToolTextsTest, ADataSocketThatCannotBeMadeIsLoggedAsTheToolDoes) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const bool bStatusLine = GetParam().bDataConnectLine;
    // In a child process that may open no more descriptors.
    EXPECT_EXIT(
        {
            DATASocket data;
            // A status line first: the undefined-behaviour checks learn the front end's type while
            // they can still open the descriptors they need for it.
            MonitorPrint("-");
            rlimit limit{};
            getrlimit(RLIMIT_NOFILE, &limit);
            const rlim_t nAllowed = limit.rlim_cur;
            limit.rlim_cur = 0;
            setrlimit(RLIMIT_NOFILE, &limit);
            const bool bConnected = data.ConnectServer("127.0.0.1", SYSTEM_TCP_PORT);
            limit.rlim_cur = nAllowed;
            setrlimit(RLIMIT_NOFILE, &limit);
            const bool bLine = HasMonitorLine(" [ERROR] TCP Socket Create()[error:" + std::to_string(EMFILE) + "]\n");
            std::_Exit(!bConnected && bLine == bStatusLine ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    BothTools, TcpThreadToolTextsTest,
    ::testing::Values(TcpToolCase{"Database",
                                  &kDbToolTraits,
                                  {"RAWWriteData[6/6]: 02 11 12 00 00 03"},
                                  {"g_nCountSendBuffer is 6", "6/6", "Write Raw Data[6/6]: 02 11 12 00 00 03"},
                                  19,
                                  0,
                                  false,
                                  false},
                      TcpToolCase{"Upgrade",
                                  &kUpgradeToolTraits,
                                  {"g_nCountSendBuffer is 6", "6/6", "Write Raw Data[6/6]: 02 11 12 00 00 03"},
                                  {"RAWWriteData[6/6]: 02 11 12 00 00 03"},
                                  49,
                                  2,
                                  true,
                                  true}),
    [](const ::testing::TestParamInfo<TcpToolCase>& info) { return std::string(info.param.szTool); });

}  // namespace
