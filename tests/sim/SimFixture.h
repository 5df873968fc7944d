// The fixture of the simulated system's tests: a system on a fresh pty of its own, the test's port on
// its slave, a watchdog, and the exchanges every test needs (log in, ask and expect an answer, ask
// and expect none).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sim/SimSystem.h"
#include "tests/sim/SimTestClient.h"

inline constexpr const char* kTestAccessWord = "qwerty";
inline constexpr uint32_t kTestBase = 0x01000000;  // the TKX-70's database base address
inline constexpr uint32_t kTestImageSize = 0x80000;
inline constexpr TestMs kAnswerWait{3000};  // the longest a test waits for an answer that must come
inline constexpr TestMs kQuietWait{150};    // how long a test listens for an answer that must not come

class SimTest : public ::testing::Test {
public:
    static SimConfig BaseConfig() {
        SimConfig config;
        config.nSystemType = 3;
        config.strAccessWord = kTestAccessWord;
        config.peerTimeLimit = TestMs(15000);
        // The test's rz listens from its start, so the sender need not wait for it.
        config.senderStartPause = TestMs(0);
        return config;
    }

protected:
    void StartSim(const SimConfig& config) {
        m_pSim = std::make_unique<CSimSystem>(config);
        std::string strError;
        ASSERT_TRUE(m_pSim->Start(strError)) << strError;
        OpenPort();
    }

    void OpenPort() {
        ASSERT_TRUE(m_port.Open(m_pSim->Address()));
        m_nSent = 0;
    }

    void Send(const Bytes& abBytes) {
        ASSERT_TRUE(m_port.Send(abBytes));
        m_nSent += abBytes.size();
    }

    // Waits until the system has read every byte the test sent in this job.
    void WaitAllRead() {
        const uint64_t nSent = m_nSent;
        ASSERT_TRUE(m_pSim->WaitForSession([nSent](const SimSessionRecord& r) { return r.qwBytesReceived >= nSent; },
                                           kAnswerWait))
            << "the system did not read all " << nSent << " bytes";
    }

    void Exchange(const Bytes& abRequest, const Bytes& abAnswer) {
        Send(abRequest);
        const Bytes abGot = m_port.Read(abAnswer.size(), kAnswerWait);
        EXPECT_TRUE(abGot == abAnswer) << "answer to" << Shown(abRequest) << ":" << Shown(abGot) << ", not"
                                       << Shown(abAnswer);
    }

    void ExpectNoAnswer(const Bytes& abRequest) {
        Send(abRequest);
        WaitAllRead();
        EXPECT_EQ(Shown(m_port.ReadFor(kQuietWait)), "") << "answer to" << Shown(abRequest);
    }

    void Login() {
        Exchange({0x0D}, BytesOf("PASSWORD: "));
        Exchange(BytesOf(std::string(kTestAccessWord) + "\r"), kFrameNegoStart);
    }

    // Login, password (none), the service and the version: ready for a block.
    void Negotiate(uint8_t bService) {
        Login();
        Exchange(kFramePasswordReqNone, kFramePasswordAck);
        Exchange(FrameServiceReq(bService), FrameServiceAck(bService));
        Exchange(kFrameVersionReq, FrameVersionInf("QV66P-A1.20"));
    }

    // The sender's closing "OO" after the ZFIN exchange, as the PC's sender writes it. The test's sz
    // writes it too, but flushes its tty as it ends, which on a pty can drop the two bytes before the
    // system's rz has read them (rz then waits for them for seconds).
    void SendOverAndOut() { Send(BytesOf("OO")); }

    // Ends the job as the PC does and waits until the system has recorded it.
    SimSessionRecord EndJob() {
        m_port.Close();
        EXPECT_TRUE(m_pSim->WaitForSession([](const SimSessionRecord& r) { return r.eEnd != SimSessionEnd::Running; },
                                           kAnswerWait));
        return m_pSim->LastSession();
    }

    CTestWatchdog m_watchdog{TestMs(60000)};
    std::unique_ptr<CSimSystem> m_pSim;
    CTestPort m_port;
    uint64_t m_nSent = 0;
};
