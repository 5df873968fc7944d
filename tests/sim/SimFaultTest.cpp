// Each scripted fault, as the PC sees it on the line and as the record tells it.
#include <fstream>

#include "sim/SimImage.h"
#include "tests/sim/SimFixture.h"

namespace {

SimConfig WithFault(SimFault eFault) {
    SimConfig config = SimTest::BaseConfig();
    config.eFault = eFault;
    return config;
}

constexpr uint32_t kLongBlock = 0x10000;
constexpr uint32_t kLostAfter = 0x4000;

}  // namespace

TEST_F(SimTest, NoNegoStartFollowsTheWordButTheNegotiationIsServed) {
    StartSim(WithFault(SimFault::NoNegoStart));
    Exchange({0x0D}, BytesOf("PASSWORD: "));
    ExpectNoAnswer(BytesOf(std::string(kTestAccessWord) + "\r"));
    Exchange(kFramePasswordReqNone, kFramePasswordAck);
    const SimSessionRecord record = EndJob();
    EXPECT_TRUE(record.bAccessWordOk);
    EXPECT_FALSE(record.bNegoStartSent);
}

TEST_F(SimTest, WrongPasswordRefusesEvenTheRightOne) {
    SimConfig config = WithFault(SimFault::WrongPassword);
    config.adminPassword = std::array<uint8_t, 4>{'1', '2', '3', '4'};
    StartSim(config);
    Login();
    Exchange(FramePasswordReq("1234"), kFramePasswordNack);
    // Nothing is served after a refused password.
    Exchange(FrameServiceReq(0x12), FrameServiceNack(0x12));
    const SimSessionRecord record = EndJob();
    ASSERT_EQ(record.passwordChecks.size(), 1u);
    EXPECT_FALSE(record.passwordChecks[0].bAccepted);
}

TEST_F(SimTest, RefuseServiceRefusesBothServices) {
    for (uint8_t bService : {uint8_t{0x12}, uint8_t{0x13}}) {
        SCOPED_TRACE(int(bService));
        StartSim(WithFault(SimFault::RefuseService));
        Login();
        Exchange(kFramePasswordReqNone, kFramePasswordAck);
        Exchange(FrameServiceReq(bService), FrameServiceNack(bService));
        const SimSessionRecord record = EndJob();
        EXPECT_EQ(record.abServicesRequested, std::vector<uint8_t>{bService});
        EXPECT_TRUE(record.abServicesAccepted.empty());
        m_pSim.reset();
    }
}

TEST_F(SimTest, SilenceBeginsAtItsStepAndLasts) {
    // A download's exchanges in order; silence at a step leaves that exchange and every later one
    // unanswered.
    struct Exchange {
        SimStep eStep;
        Bytes abRequest;
        Bytes abAnswer;
    };
    const std::string strWord = std::string(kTestAccessWord) + "\r";
    const Exchange exchanges[] = {
        {SimStep::Prompt, {0x0D}, BytesOf("PASSWORD: ")},
        {SimStep::Access, BytesOf(strWord), kFrameNegoStart},
        {SimStep::Password, kFramePasswordReqNone, kFramePasswordAck},
        {SimStep::Service, FrameServiceReq(0x13), FrameServiceAck(0x13)},
        {SimStep::Version, kFrameVersionReq, FrameVersionInf("QV66P-A1.20")},
        {SimStep::Database, FrameDatabaseInf(kTestBase, 0x100), FrameDatabaseRes(kTestBase, 0x100)},
        {SimStep::Start, FrameStartReq(0x13), FrameStartAck(0x13)},
    };
    const SimStep steps[] = {SimStep::Prompt,  SimStep::Access,   SimStep::Password, SimStep::Service,
                             SimStep::Version, SimStep::Database, SimStep::Start,    SimStep::Data};
    for (SimStep eSilentStep : steps) {
        SCOPED_TRACE(SimStepName(eSilentStep));
        SimConfig config = WithFault(SimFault::Silence);
        config.eSilentStep = eSilentStep;
        StartSim(config);
        bool bSilent = false;
        for (const auto& exchange : exchanges) {
            bSilent = bSilent || exchange.eStep == eSilentStep;
            if (bSilent) {
                Send(exchange.abRequest);
            } else {
                this->Exchange(exchange.abRequest, exchange.abAnswer);
            }
        }
        WaitAllRead();
        // After START_ACK a download's peer would send at once.
        EXPECT_EQ(Shown(m_port.ReadFor(eSilentStep == SimStep::Data ? TestMs(300) : kQuietWait)), "");
        const SimSessionRecord record = EndJob();
        EXPECT_TRUE(record.bAccessWordOk || eSilentStep == SimStep::Prompt);
        const size_t nSteps = eSilentStep == SimStep::Data ? 1 : 0;
        ASSERT_EQ(record.dataSteps.size(), nSteps);
        if (nSteps) {
            EXPECT_FALSE(record.dataSteps[0].bCompleted);
        }
        m_pSim.reset();
    }
}

TEST_F(SimTest, ForeignVersionReportsAnotherModelsText) {
    struct Case {
        int nSystemType;
        const char* szOwnVersion;
        const char* szForeignVersion;
    };
    for (const Case& c : {Case{3, "QV66P-A1.20", "QV30P-A1.20"}, Case{0, "QV30P-A1.20", "QV66P-A1.20"}}) {
        SCOPED_TRACE(c.nSystemType);
        SimConfig config = WithFault(SimFault::ForeignVersion);
        config.nSystemType = c.nSystemType;
        StartSim(config);
        Login();
        Exchange(kFramePasswordReqNone, kFramePasswordAck);
        Exchange(kFrameVersionReq, FrameVersionInf(c.szForeignVersion));
        EXPECT_EQ(SimVersionText(config), c.szOwnVersion);
        EndJob();
        m_pSim.reset();
    }
}

TEST_F(SimTest, GarbageComesBeforeEveryFrameAndHoldsNoStx) {
    StartSim(WithFault(SimFault::Garbage));
    Exchange({0x0D}, BytesOf("PASSWORD: "));
    const std::pair<Bytes, Bytes> exchanges[] = {
        {BytesOf(std::string(kTestAccessWord) + "\r"), kFrameNegoStart},
        {kFramePasswordReqNone, kFramePasswordAck},
        {FrameServiceReq(0x12), FrameServiceAck(0x12)},
    };
    for (const auto& [abRequest, abFrame] : exchanges) {
        SCOPED_TRACE(Printable(abFrame));
        Send(abRequest);
        Bytes abCame = m_port.ReadUntilEndsWith(abFrame, kAnswerWait);
        ASSERT_GT(abCame.size(), abFrame.size());
        abCame.resize(abCame.size() - abFrame.size());
        EXPECT_EQ(std::count(abCame.begin(), abCame.end(), 0x02), 0) << Printable(abCame);
    }
    EndJob();
}

TEST_F(SimTest, StxNoiseComesAMomentBeforeEveryFrame) {
    StartSim(WithFault(SimFault::StxNoise));
    Exchange({0x0D}, BytesOf("PASSWORD: "));
    const Bytes abNoise = {0x55, 0xAA, 0x02, 0x99};
    for (const auto& [abRequest, abFrame] : {std::pair<Bytes, Bytes>{BytesOf(std::string(kTestAccessWord) + "\r"), kFrameNegoStart},
                                             std::pair<Bytes, Bytes>{kFramePasswordReqNone, kFramePasswordAck}}) {
        SCOPED_TRACE(Printable(abFrame));
        Send(abRequest);
        EXPECT_EQ(m_port.ReadUntilEndsWith(abNoise, kAnswerWait), abNoise);
        EXPECT_EQ(m_port.ReadUntilEndsWith(abFrame, kAnswerWait), abFrame);
    }
    EndJob();
}

TEST_F(SimTest, SplitBytesSendsThePromptAndFramesAByteAtATime) {
    SimConfig config = WithFault(SimFault::SplitBytes);
    config.splitPause = TestMs(20);
    StartSim(config);
    const struct {
        Bytes abRequest;
        Bytes abAnswer;
    } exchanges[] = {
        {{0x0D}, BytesOf("PASSWORD: ")},
        {BytesOf(std::string(kTestAccessWord) + "\r"), kFrameNegoStart},
        {kFrameVersionReq, {}},  // no password yet: no answer, so the next answer stands alone
        {kFramePasswordReqNone, kFramePasswordAck},
        {kFrameVersionReq, FrameVersionInf("QV66P-A1.20")},
    };
    for (const auto& exchange : exchanges) {
        SCOPED_TRACE(Printable(exchange.abAnswer));
        const auto tSent = std::chrono::steady_clock::now();
        Send(exchange.abRequest);
        // Byte k of the answer cannot come before k pauses have passed since the request, however
        // late this side reads: a lower bound that a slow machine only makes easier to meet.
        Bytes abCame;
        for (const CTestPort::Piece& piece : m_port.ReadPieces(exchange.abAnswer.size(), kAnswerWait)) {
            abCame.insert(abCame.end(), piece.abBytes.begin(), piece.abBytes.end());
            EXPECT_GE(piece.tCame - tSent, config.splitPause * static_cast<int>(abCame.size() - 1))
                << abCame.size() << " bytes came too soon";
        }
        EXPECT_EQ(abCame, exchange.abAnswer);
    }
    EndJob();
}

TEST_F(SimTest, EchoSendsBackTheTextPhaseOnly) {
    StartSim(WithFault(SimFault::Echo));
    const Bytes abAnswer = BytesOf(std::string(kTestAccessWord) + "\r");
    Exchange({0x0D}, BytesOf("\rPASSWORD: "));
    Bytes abExpected = abAnswer;
    abExpected.insert(abExpected.end(), kFrameNegoStart.begin(), kFrameNegoStart.end());
    Exchange(abAnswer, abExpected);
    Exchange(kFramePasswordReqNone, kFramePasswordAck);
    EXPECT_EQ(Shown(m_port.ReadFor(kQuietWait)), "");
    const SimSessionRecord record = EndJob();
    EXPECT_TRUE(record.bAccessWordOk);
    EXPECT_FALSE(record.bAccessWordElsewhere);
}

// The line going away part-way through the data step, both ways: the system either closes its pty
// (the PC's port hangs up and the system serves no more) or kills its lrzsz peer, and may send an
// abort in its name (the line stays, the job goes on to its service end).
TEST_F(SimTest, TheLineGoesAwayPartWayThroughTheDataStep) {
    constexpr int kSzAbortedStatus = 128;  // sz's exit status after its receiver aborted
    struct Case {
        const char* szName;
        SimFault eFault;
        uint8_t bService;
        const char* szOutcome;  // the system's account of the data step
    };
    const Case cases[] = {
        {"pty closed during an upload", SimFault::LineLostClose, 0x12, "the line was dropped part-way"},
        {"pty closed during a download", SimFault::LineLostClose, 0x13, "the line was dropped part-way"},
        {"peer killed during an upload", SimFault::LineLostKillPeer, 0x12, "the peer was killed part-way"},
        {"peer killed during a download", SimFault::LineLostKillPeer, 0x13, "the peer was killed part-way"},
        // The abort goes to the PC's side in the peer's name; the line stays.
        {"peer aborts during an upload", SimFault::PeerAborts, 0x12, "the peer aborted part-way"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        SimConfig config = WithFault(c.eFault);
        config.dwLineLostAfter = kLostAfter;
        StartSim(config);
        const Bytes abBefore = m_pSim->Image();
        CTestFolder folder;
        {
            std::ofstream file(folder.Path() / "long.usr", std::ios::binary);
            const Bytes abBlock = SimPseudoRandomBytes(kLongBlock, 3);
            file.write(reinterpret_cast<const char*>(abBlock.data()), static_cast<std::streamsize>(abBlock.size()));
        }
        Negotiate(c.bService);
        Exchange(FrameDatabaseInf(kTestBase, kLongBlock), FrameDatabaseRes(kTestBase, kLongBlock));
        Exchange(FrameStartReq(c.bService), FrameStartAck(c.bService));
        CTestPeer peer;
        const std::vector<std::string> argv =
            c.bService == 0x12 ? std::vector<std::string>{"sz", "long.usr"} : std::vector<std::string>{"rz", "-b", "-y"};
        ASSERT_TRUE(peer.Start(m_pSim->Address(), argv, folder.Path()));
        ASSERT_TRUE(m_pSim->WaitForSession([](const SimSessionRecord& r) { return !r.dataSteps.empty(); }, kAnswerWait));

        if (c.eFault == SimFault::LineLostClose) {
            EXPECT_TRUE(m_port.WaitHangUp(kAnswerWait));
            peer.Kill();
            ASSERT_TRUE(m_pSim->WaitForEndedSessions(1, kAnswerWait));
            const SimSessionRecord record = m_pSim->LastSession();
            EXPECT_EQ(record.eEnd, SimSessionEnd::LineDropped);
            EXPECT_EQ(record.dataSteps[0].strOutcome, c.szOutcome);
            for (int i = 0; i < 100 && m_pSim->IsServing(); ++i) {
                std::this_thread::sleep_for(TestMs(10));
            }
            EXPECT_FALSE(m_pSim->IsServing());
        } else {
            // The PC's ZMODEM side would give up on its own time-outs; the test ends it at once.
            // One that has read the system's abort may have ended already, with sz's failure.
            peer.Kill();
            const int nPeerEnd = peer.Wait(kAnswerWait);
            if (c.eFault == SimFault::PeerAborts) {
                EXPECT_TRUE(nPeerEnd == -1 || nPeerEnd == kSzAbortedStatus) << nPeerEnd;
            } else {
                EXPECT_EQ(nPeerEnd, -1);
            }
            m_port.Flush();
            Send(FrameServiceEndInf(c.bService, 0));
            ASSERT_TRUE(m_pSim->WaitForEndedSessions(1, kAnswerWait));
            const SimSessionRecord record = EndJob();
            EXPECT_EQ(record.eEnd, SimSessionEnd::ServiceEnd);
            EXPECT_EQ(record.dataSteps[0].strOutcome, c.szOutcome);
            ASSERT_TRUE(record.serviceEnd.has_value());
            EXPECT_EQ(record.serviceEnd->bRestartFlag, 0);
        }
        const SimDataStep step = m_pSim->LastSession().dataSteps[0];
        EXPECT_FALSE(step.bCompleted);
        EXPECT_GE(step.qwBytesFromPc + step.qwBytesToPc, kLostAfter);
        EXPECT_LT(step.qwBytesFromPc + step.qwBytesToPc, kLongBlock);
        EXPECT_TRUE(m_pSim->Image() == abBefore) << "an unfinished upload changed the image";
        m_port.Close();
        m_pSim.reset();
    }
}
