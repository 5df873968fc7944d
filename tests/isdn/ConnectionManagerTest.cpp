#include <gtest/gtest.h>

#include <vector>

#include "isdn/CapiMessage.h"
#include "isdn/ConnectionHooks.h"
#include "isdn/ConnectionManager.h"
#include "isdn/IsdnReplies.h"
#include "isdn/IsdnSettings.h"
#include "links/JobState.h"
#include "tests/isdn/IsdnFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

class ConnectionManagerTest : public IsdnFixture {};

TEST_F(ConnectionManagerTest, RegistersListensAndPlacesTheCallOnTheWire) {
    ASSERT_TRUE(RegisterAndListen());
    EXPECT_EQ(g_wApplId, 1);
    ASSERT_TRUE(ConnectCall());
    EXPECT_EQ(g_anConnId[0], 0);
    EXPECT_EQ(GetSlotState(0), Connected);
    EXPECT_FALSE(g_aConnSlot[0].bActive);

    const auto& puts = m_driver.Puts();
    ASSERT_GE(puts.size(), 3u);
    EXPECT_EQ(puts[0], (Bytes{0x1A, 0x00, 0x01, 0x00, 0x05, 0x80, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00,
                              0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
    // CONNECT_REQ: slot 0 as message number, CIP value 2, the called number and the fixed subaddress.
    EXPECT_EQ(puts[1], (Bytes{0x2D, 0x00, 0x01, 0x00, 0x02, 0x80, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00,
                              0x04, 0x80, '1', '2', '3', 0x00, 0x05, 0x80, 0x50, '*', '*', '*', 0x00,
                              0x09, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                              0x04, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(CountPuts(CAPI_CONNECT_ACTIVE, CAPI_RESP), 1);
    EXPECT_EQ(CountPuts(CAPI_CONNECT_B3, CAPI_REQ), 1);
    EXPECT_EQ(CountPuts(CAPI_CONNECT_B3_ACTIVE, CAPI_RESP), 1);
    EXPECT_EQ(m_controller.UnansweredIndications(), 0u);
}

TEST_F(ConnectionManagerTest, ConnectRefusals) {
    ASSERT_TRUE(RegisterAndListen());
    // An id in use: refused without a message; the session then takes its second id.
    g_anConnId[0] = 5;
    const size_t nPuts = m_driver.Puts().size();
    EXPECT_EQ(Connect_h(g_anConnId[0], "", 4, 0, 1, 0, nullptr), kRefused);
    EXPECT_EQ(m_driver.Puts().size(), nPuts);
    EXPECT_EQ(Connect_h(g_anConnId[1], "", 4, 0, 1, 0, nullptr), 0u);
    EXPECT_EQ(g_anConnId[1], 0);
    ClearSlots();

    // Numbers that cannot be dialled: nothing is put.
    for (const std::string& strNumber : {std::string(), std::string("12-34"), std::string("123 "),
                                        std::string(254, '7'), std::string("12\x80")}) {
        SCOPED_TRACE(strNumber.size());
        g_strDestination.Set(strNumber);
        int nId = -1;
        const size_t nBefore = m_driver.Puts().size();
        EXPECT_EQ(Connect_h(nId, "", 4, 0, 1, 0, nullptr), kRefused);
        EXPECT_EQ(nId, -1);
        EXPECT_EQ(m_driver.Puts().size(), nBefore);
    }
    g_strDestination.Set(std::string(253, '7'));
    int nLongest = -1;
    EXPECT_EQ(Connect_h(nLongest, "", 4, 0, 1, 0, nullptr), 0u);
    ClearSlots();

    // All eight slots taken.
    g_strDestination.Set("123");
    for (int i = 0; i < kSlotCount; ++i) {
        g_aConnSlot[i].bInUse = true;
    }
    int nId = -1;
    EXPECT_EQ(Connect_h(nId, "", 4, 0, 1, 0, nullptr), 0x1108u);
    EXPECT_EQ(nId, -1);
}

TEST_F(ConnectionManagerTest, DataBothWaysWithEveryIndicationAnswered) {
    m_controller.answer = [](const SimBytes& block) {
        return std::vector<SimBytes>{SimBytes(block.rbegin(), block.rend())};
    };
    ASSERT_TRUE(RegisterAndListen());
    EXPECT_EQ(SendData_h(0, Bytes{1}.data(), 1, 0), kRefused) << "before the B channel is up";
    ASSERT_TRUE(ConnectCall());

    const Bytes block = {0x02, 0x10, 0x14, 0x03, 0xEE};
    ASSERT_EQ(SendData_h(g_anConnId[0], block.data(), block.size(), 9), 0u);
    ASSERT_TRUE(PollUntil([] { return g_bDataConfirmed && g_nRxBlockLength > 0; }));
    ASSERT_EQ(m_controller.Received().size(), 1u);
    EXPECT_EQ(m_controller.Received()[0], block);
    EXPECT_EQ(Bytes(g_abRxBlock, g_abRxBlock + g_nRxBlockLength), Bytes(block.rbegin(), block.rend()));
    EXPECT_EQ(g_abRxBlock[g_nRxBlockLength], 0);
    EXPECT_EQ(CountPuts(CAPI_DATA_B3, CAPI_RESP), 1);

    // Ten blocks from the system: at most seven are out unanswered, the rest follow the answers.
    for (uint8_t i = 0; i < 10; ++i) {
        m_controller.SendBlock(Bytes(3, i));
    }
    ASSERT_TRUE(PollUntil([&] { return CountPuts(CAPI_DATA_B3, CAPI_RESP) == 11; }));
    EXPECT_EQ(g_abRxBlock[0], 9);
    EXPECT_EQ(m_controller.UnansweredIndications(), 0u);

    EXPECT_EQ(SendData_h(g_anConnId[0], block.data(), kMaxBDataLength + 1, 1), kRefused);
    EXPECT_EQ(SendData_h(-1, block.data(), block.size(), 1), kRefused);
}

TEST_F(ConnectionManagerTest, DisconnectOfOneSlotAndOfAll) {
    ASSERT_TRUE(RegisterAndListen());
    ASSERT_TRUE(ConnectCall());
    EXPECT_EQ(DisconnectSlot(g_anConnId[0]), 0u);
    EXPECT_TRUE(g_aConnSlot[0].bActive);
    ASSERT_TRUE(PollUntil([] { return g_anConnId[0] == -1; }));
    EXPECT_FALSE(m_controller.CallUp());
    EXPECT_EQ(CountPuts(CAPI_DISCONNECT_B3, CAPI_REQ), 1);
    EXPECT_EQ(CountPuts(CAPI_DISCONNECT, CAPI_REQ), 1);
    EXPECT_EQ(m_controller.UnansweredIndications(), 0u);
    EXPECT_FALSE(g_aConnSlot[0].bInUse);

    // Again through DisconnectAll, which returns once the call is gone.
    g_bB3Connected = false;
    ASSERT_TRUE(ConnectCall());
    const auto tStart = m_clock.Now();
    DisconnectAll();
    EXPECT_EQ(g_anConnId[0], -1);
    EXPECT_FALSE(m_controller.CallUp());
    EXPECT_LT(SecondsSince(tStart), 1.0);

    // With nothing to clear: exactly one poll.
    const int nPolls = m_driver.Polls();
    DisconnectAll();
    EXPECT_EQ(m_driver.Polls(), nPolls + 1);

    ReleaseCAPI();
    ReleaseCAPI();
    EXPECT_EQ(m_driver.Releases(), 1);
}

// Each fault of the controller or the network, and how the manager ends up.
struct FaultCase {
    const char* szName;
    void (*arm)(CSimCapiController&);
    bool bExpectB3;           // the B channel comes up
    bool bExpectLineDown;     // g_bLineDisconnected after the call attempt
    bool bExpectIdFree;       // the connection id is free again after the attempt
};

TEST_F(ConnectionManagerTest, SurvivesTheFaultsOfControllerAndNetwork) {
    const FaultCase cases[] = {
        {"CONNECT_CONF never comes", [](CSimCapiController& c) { c.faults.noConfFor = {0x02}; }, false, false, false},
        {"CONNECT_CONF with an error Info", [](CSimCapiController& c) { c.faults.confInfo[0x02] = 0x2003; }, false, true, true},
        {"busy", [](CSimCapiController& c) { c.faults.wCallClearedReason = 0x3491; }, false, true, true},
        {"refused", [](CSimCapiController& c) { c.faults.wCallClearedReason = 0x3495; }, false, true, true},
        {"CONNECT_B3_CONF with an error Info", [](CSimCapiController& c) { c.faults.confInfo[0x82] = 0x3001; }, false, true, true},
        {"indications before their confirmations", [](CSimCapiController& c) { c.faults.bIndBeforeConf = true; }, false, false, false},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.szName);
        CSimCapiController controller;
        CSimCapiDriver driver(controller);
        SetCapiDriver(&driver);
        ClearSlots();
        g_anConnId[0] = g_anConnId[1] = -1;
        g_bB3Connected = g_bLineDisconnected = false;
        c.arm(controller);
        ASSERT_TRUE(RegisterAndListen());
        ASSERT_EQ(Connect_h(g_anConnId[0], "", 4, 0, 1, 0, nullptr), 0u);
        PollUntil([] { return g_bB3Connected || g_bLineDisconnected; }, 100);
        EXPECT_EQ(g_bB3Connected, c.bExpectB3);
        EXPECT_EQ(g_bLineDisconnected, c.bExpectLineDown);
        EXPECT_EQ(g_anConnId[0] == -1, c.bExpectIdFree);
        PollUntil([] { return false; }, 20);
        EXPECT_EQ(controller.UnansweredIndications(), 0u);

        // The clearing at the session's end always returns, within the line-disconnection waits.
        const auto tStart = m_clock.Now();
        DisconnectAll();
        EXPECT_LE(SecondsSince(tStart), 7.0);
        EXPECT_FALSE(controller.CallUp() && g_anConnId[0] == -1);
        ReleaseCAPI();
    }
}

TEST_F(ConnectionManagerTest, TheNetworkClearingAConnectedCall) {
    ASSERT_TRUE(RegisterAndListen());
    ASSERT_TRUE(ConnectCall());
    m_controller.ClearCall(0x3490);
    ASSERT_TRUE(PollUntil([] { return g_bLineDisconnected; }));
    EXPECT_FALSE(g_bB3Connected);
    EXPECT_EQ(g_anConnId[0], -1);
    EXPECT_EQ(CountPuts(CAPI_DISCONNECT, CAPI_REQ), 0) << "the network cleared: nothing to ask";
    EXPECT_EQ(m_controller.UnansweredIndications(), 0u);
    const Bytes block = {1, 2, 3};
    EXPECT_EQ(SendData_h(0, block.data(), block.size(), 1), kRefused);
}

TEST_F(ConnectionManagerTest, AMissingDisconnectIndEndsAfterTheLineDisconnectionWaits) {
    ASSERT_TRUE(RegisterAndListen());
    ASSERT_TRUE(ConnectCall());
    m_controller.faults.bNoDisconnectInd = true;
    const auto tStart = m_clock.Now();
    DisconnectAll();
    // 5 s and one more poll: the second poll once more than 5 whole seconds have passed.
    EXPECT_GE(SecondsSince(tStart), 5.0);
    EXPECT_LE(SecondsSince(tStart), 7.0);
    EXPECT_EQ(GetSlotState(g_anConnId[0]), D_DisconnectPending);
}

TEST_F(ConnectionManagerTest, AListenConfirmationCountsWhateverItsInfoADataConfirmationOnlyWithoutError) {
    m_controller.faults.confInfo[0x05] = 0x2005;
    ASSERT_GT(RegisterCAPI(), 0);
    ASSERT_EQ(ListenAllControllers(0), 0u);
    EXPECT_TRUE(PollUntil([] { return g_bListenConfirmed; }, 5));

    m_controller.faults.confInfo.clear();
    ASSERT_TRUE(ConnectCall());
    m_controller.faults.confInfo[0x86] = 0x300C;
    const Bytes block = {1, 2, 3};
    ASSERT_EQ(SendData_h(g_anConnId[0], block.data(), block.size(), 1), 0u);
    PollUntil([] { return false; }, 5);
    EXPECT_FALSE(g_bDataConfirmed);
}

// A CAPI whose every poll comes back at once without a message, as libcapi20's does once its remote
// server is gone.
class CFailingCapiDriver final : public CCapiDriver {
public:
    CFailingCapiDriver(ManualClock& clock, unsigned nResult) : m_clock(clock), m_nResult(nResult) {}
    unsigned IsInstalled() override { return CAPI_NOERROR; }
    unsigned Register(unsigned, unsigned, unsigned, uint16_t& wApplId) override {
        wApplId = 1;
        return CAPI_NOERROR;
    }
    unsigned Release(uint16_t) override { return CAPI_NOERROR; }
    unsigned PutMessage(uint16_t, const uint8_t*) override { return CAPI_NOERROR; }
    unsigned GetMessage(uint16_t, const uint8_t*& pMessage) override {
        pMessage = nullptr;
        // A loop that never lets the clock move would never end: past a bound, time jumps.
        if (++m_nPolls % 100000 == 0) {
            m_clock.Advance(std::chrono::seconds(60));
        }
        return m_nResult;
    }
    unsigned GetVersion(uint32_t adwVersion[4]) override {
        adwVersion[0] = 2;
        return CAPI_NOERROR;
    }
    unsigned GetProfile(unsigned, uint8_t abProfile[64]) override {
        abProfile[0] = 1;
        return CAPI_NOERROR;
    }
    long m_nPolls = 0;

private:
    ManualClock& m_clock;
    const unsigned m_nResult;
};

TEST_F(ConnectionManagerTest, AWaitOnACapiThatAnswersAtOncePollsAtThePollInterval) {
    for (const unsigned nResult : {0x1108u /* an OS resource error */, unsigned(CAPI_RECEIVE_QUEUE_EMPTY)}) {
        SCOPED_TRACE(nResult);
        CFailingCapiDriver failing(m_clock, nResult);
        SetCapiDriver(&failing);
        const auto tStart = m_clock.Now();
        EXPECT_EQ(ISDN_WaitReply(WAIT_SERVICE_REQ_CONF), ERROR_TIMEOUT_RESP);
        const double dSeconds = SecondsSince(tStart);
        EXPECT_GE(dSeconds, 25.0) << "the wait's six periods of 5 s";
        const double dPollsPerSecond = double(failing.m_nPolls) / dSeconds;
        const double dMostPerSecond = 1000.0 / double(CCapiDriver::kPollWait.count());
        EXPECT_LE(dPollsPerSecond, dMostPerSecond * 1.05) << failing.m_nPolls << " polls in " << dSeconds << " s";
    }
    SetCapiDriver(&m_driver);
}

TEST_F(ConnectionManagerTest, RegistrationFailures) {
    CSimCapiController controller(0);
    CSimCapiDriver noController(controller);
    SetCapiDriver(&noController);
    EXPECT_EQ(RegisterCAPI(), 0);
    EXPECT_EQ(noController.Registrations(), 0);

    CSimCapiDriver notInstalled(m_controller, false);
    SetCapiDriver(&notInstalled);
    EXPECT_FALSE(RegisterCAPI());
    EXPECT_EQ(g_wApplId, 0);
    ReleaseCAPI();
    EXPECT_EQ(notInstalled.Releases(), 0);
}

}  // namespace
