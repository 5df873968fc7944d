// What the manager does with messages a controller may send out of turn or malformed: each is
// played straight into the manager, and the answers it puts are checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <vector>

#include "isdn/CapiDriver.h"
#include "isdn/CapiMessage.h"
#include "isdn/ConnectionHooks.h"
#include "isdn/ConnectionManager.h"
#include "isdn/IsdnSettings.h"
#include "links/JobState.h"
#include "platform/Clock.h"
#include "tests/support/ScopedGlobals.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A driver that hands out the messages a test queued and keeps what the manager puts.
class CScriptedCapiDriver final : public CCapiDriver {
public:
    std::deque<Bytes> incoming;
    std::vector<Bytes> puts;

    unsigned IsInstalled() override { return CAPI_NOERROR; }
    unsigned Register(unsigned, unsigned, unsigned, uint16_t& wApplId) override {
        wApplId = 1;
        return CAPI_NOERROR;
    }
    unsigned Release(uint16_t) override { return CAPI_NOERROR; }
    unsigned PutMessage(uint16_t, const uint8_t* pMessage) override {
        puts.emplace_back(pMessage, pMessage + CapiWireLength(pMessage));
        return CAPI_NOERROR;
    }
    unsigned GetMessage(uint16_t, const uint8_t*& pMessage) override {
        if (incoming.empty()) {
            return CAPI_RECEIVE_QUEUE_EMPTY;
        }
        m_current = incoming.front();
        incoming.pop_front();
        pMessage = m_current.data();
        return CAPI_NOERROR;
    }
    unsigned GetVersion(uint32_t adwVersion[4]) override {
        adwVersion[0] = 2;
        return CAPI_NOERROR;
    }
    unsigned GetProfile(unsigned, uint8_t abProfile[64]) override {
        std::fill(abProfile, abProfile + 64, 0);
        abProfile[0] = 1;
        abProfile[2] = 2;
        return CAPI_NOERROR;
    }

private:
    Bytes m_current;
};

// A message: header (length set here), address and parameter bytes.
Bytes Message(uint8_t byCommand, uint8_t bySub, uint16_t wNumber, uint32_t dwAddress, Bytes params = {}) {
    Bytes m = {0, 0, 0x01, 0x00, byCommand, bySub, uint8_t(wNumber), uint8_t(wNumber >> 8), uint8_t(dwAddress),
               uint8_t(dwAddress >> 8), uint8_t(dwAddress >> 16), uint8_t(dwAddress >> 24)};
    const size_t nHeader = m.size();
    m.resize(nHeader + params.size());
    std::copy(params.begin(), params.end(), m.begin() + static_cast<long>(nHeader));
    m[0] = uint8_t(m.size());
    m[1] = uint8_t(m.size() >> 8);
    return m;
}

// DATA_B3_IND of nLength bytes at pData.
Bytes DataInd(uint16_t wNumber, uint32_t dwNcci, const uint8_t* pData, uint16_t wLength, uint16_t wHandle) {
    const auto qAddress = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pData));
    Bytes params = {0, 0, 0, 0, uint8_t(wLength), uint8_t(wLength >> 8), uint8_t(wHandle), uint8_t(wHandle >> 8), 0, 0};
    for (int i = 0; i < 8; ++i) params.push_back(uint8_t(qAddress >> (8 * i)));
    return Message(CAPI_DATA_B3, CAPI_IND, wNumber, dwNcci, params);
}

class IndicationHandlingTest : public testing::Test {
protected:
    IndicationHandlingTest() {
        SetCapiDriver(&m_driver);
        SetIsdnHooks(nullptr);
        SetTraceSwitches(2);
        ClearSlots();
        g_anConnId[0] = g_anConnId[1] = -1;
        g_bB3Connected = g_bLineDisconnected = false;
        g_nRxBlockLength = 0;
        g_strDestination.Set("123");
        RegisterCAPI();
    }
    ~IndicationHandlingTest() override {
        ReleaseCAPI();
        ClearSlots();
        SetCapiDriver(nullptr);
    }

    // Plays the messages, one poll each.
    void Play(std::initializer_list<Bytes> messages) {
        for (const Bytes& m : messages) {
            m_driver.incoming.push_back(m);
            Handle_CAPI_Msg();
        }
    }
    // A call placed on entry 0 and brought up to Connected on PLCI 0x101, NCCI 0x10101.
    void ConnectedCall() {
        ASSERT_EQ(Connect_h(g_anConnId[0], "", 4, 0, 1, 0, nullptr), 0u);
        Play({Message(CAPI_CONNECT, CAPI_CONF, 0, 0x101, {0, 0}), Message(CAPI_CONNECT_ACTIVE, CAPI_IND, 1, 0x101, {0, 0, 0}),
              Message(CAPI_CONNECT_B3, CAPI_CONF, 0, 0x10101, {0, 0}),
              Message(CAPI_CONNECT_B3_ACTIVE, CAPI_IND, 2, 0x10101, {0})});
        ASSERT_EQ(GetSlotState(g_anConnId[0]), Connected);
        m_driver.puts.clear();
    }
    const Bytes& LastPut() const { return m_driver.puts.back(); }

    ManualClock m_clock;
    CScopedClock m_clockScope{m_clock};
    CScriptedCapiDriver m_driver;
};

TEST_F(IndicationHandlingTest, IndicationsTheLinkMakesNoUseOfAreAnsweredAll) {
    ConnectedCall();
    struct Case {
        const char* szName;
        Bytes indication;
        Bytes response;
    };
    const Case cases[] = {
        {"FACILITY_IND", Message(CAPI_FACILITY, CAPI_IND, 7, 0x101, {0x03, 0x00, 0x00}),
         Message(CAPI_FACILITY, CAPI_RESP, 7, 0x101, {0x03, 0x00, 0x00})},
        {"RESET_B3_IND", Message(CAPI_RESET_B3, CAPI_IND, 8, 0x10101, {0x00}), Message(CAPI_RESET_B3, CAPI_RESP, 8, 0x10101)},
        {"CONNECT_B3_T90_ACTIVE_IND", Message(CAPI_CONNECT_B3_T90_ACTIVE, CAPI_IND, 9, 0x10101, {0x00}),
         Message(CAPI_CONNECT_B3_T90_ACTIVE, CAPI_RESP, 9, 0x10101)},
        {"MANUFACTURER_IND", Message(CAPI_MANUFACTURER, CAPI_IND, 10, 1, {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0}),
         Message(CAPI_MANUFACTURER, CAPI_RESP, 10, 1, {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0})},
        {"INFO_IND", Message(CAPI_INFO, CAPI_IND, 11, 0x101, {0x18, 0x00, 0x00}), Message(CAPI_INFO, CAPI_RESP, 11, 0x101)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        m_driver.puts.clear();
        Play({c.indication});
        ASSERT_EQ(m_driver.puts.size(), 1u);
        EXPECT_EQ(LastPut(), c.response);
    }
    // An indication of no defined message has no response to give.
    m_driver.puts.clear();
    Play({Message(0x77, CAPI_IND, 12, 0x101)});
    EXPECT_TRUE(m_driver.puts.empty());
    EXPECT_EQ(GetSlotState(g_anConnId[0]), Connected);
}

TEST_F(IndicationHandlingTest, DataIndicationsAreCheckedBeforeTheyAreHandedOn) {
    ConnectedCall();
    static uint8_t abBig[4096];
    const uint8_t abBlock[] = {0x02, 0x10, 0x16, 0x03};
    struct Case {
        const char* szName;
        uint32_t dwNcci;
        const uint8_t* pData;
        uint16_t wLength;
        size_t nHandedOn;  // g_nRxBlockLength afterwards
    };
    const Case cases[] = {
        {"a block", 0x10101, abBlock, sizeof abBlock, sizeof abBlock},
        {"an empty block", 0x10101, abBlock, 0, 0},
        {"longer than the B-data length", 0x10101, abBig, 2049, 0},
        {"on an NCCI no slot holds", 0x20202, abBlock, sizeof abBlock, 0},
    };
    uint16_t wNumber = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        g_nRxBlockLength = 0;
        m_driver.puts.clear();
        const uint16_t wHandle = uint16_t(wNumber + 100);
        Play({DataInd(wNumber, c.dwNcci, c.pData, c.wLength, wHandle)});
        EXPECT_EQ(g_nRxBlockLength, c.nHandedOn);
        ASSERT_EQ(m_driver.puts.size(), 1u) << "every block is answered";
        EXPECT_EQ(LastPut(), Message(CAPI_DATA_B3, CAPI_RESP, wNumber, c.dwNcci, {uint8_t(wHandle), uint8_t(wHandle >> 8)}));
        ++wNumber;
    }
}

TEST_F(IndicationHandlingTest, ConfirmationsForNoSlotChangeNothing) {
    ASSERT_EQ(Connect_h(g_anConnId[0], "", 4, 0, 1, 0, nullptr), 0u);
    // Message numbers that name no slot of an outgoing call: out of range, and a free slot.
    Play({Message(CAPI_CONNECT, CAPI_CONF, 200, 0x101, {0, 0}), Message(CAPI_CONNECT, CAPI_CONF, 5, 0x101, {0, 0}),
          Message(CAPI_CONNECT, CAPI_CONF, 0xFFFF, 0x101, {0x01, 0x20})});
    EXPECT_EQ(GetSlotState(g_anConnId[0]), Disconnected);
    EXPECT_FALSE(g_aConnSlot[5].bInUse);
    EXPECT_FALSE(g_bLineDisconnected);
    // A failed DISCONNECT_B3_CONF for an NCCI no slot holds: reported, nothing put, the call stays.
    Play({Message(CAPI_CONNECT, CAPI_CONF, 0, 0x101, {0, 0})});
    m_driver.puts.clear();
    Play({Message(CAPI_DISCONNECT_B3, CAPI_CONF, 0, 0x30303, {0x02, 0x20})});
    EXPECT_TRUE(m_driver.puts.empty());
    EXPECT_EQ(GetSlotState(g_anConnId[0]), D_ConnectPending);
}

TEST_F(IndicationHandlingTest, IncomingCallsAreAlertedThenHeldOrRejected) {
    // CONNECT_IND: PLCI, CIP value, called, calling ("\x00\x80" + "4711"), called/calling sub, BC, LLC, HLC, AdditionalInfo.
    auto connectInd = [](uint16_t wNumber, uint32_t dwPlci) {
        return Message(CAPI_CONNECT, CAPI_IND, wNumber, dwPlci,
                       {0x02, 0x00, 0x00, 0x06, 0x00, 0x80, '4', '7', '1', '1', 0, 0, 0, 0, 0, 0});
    };
    Play({connectInd(30, 0x201)});
    ASSERT_EQ(m_driver.puts.size(), 1u);
    EXPECT_EQ(LastPut()[4], CAPI_ALERT);
    EXPECT_EQ(g_anConnId[0], 0);
    EXPECT_EQ(GetSlotState(0), D_ConnectPending);
    Play({connectInd(31, 0x301)});
    EXPECT_EQ(g_anConnId[1], 1);
    // Both ids taken: the third call is alerted and then rejected.
    m_driver.puts.clear();
    Play({connectInd(32, 0x401)});
    ASSERT_EQ(m_driver.puts.size(), 2u);
    EXPECT_EQ(LastPut()[4], CAPI_CONNECT);
    EXPECT_EQ(LastPut()[5], CAPI_RESP);
    EXPECT_EQ(LastPut()[12], 2) << "Reject 2";
    // No slot left at all: CONNECT_RESP Reject 2 at once, with the indication's number.
    for (int i = 0; i < kSlotCount; ++i) g_aConnSlot[i].bInUse = true;
    m_driver.puts.clear();
    Play({connectInd(33, 0x501)});
    ASSERT_EQ(m_driver.puts.size(), 1u);
    EXPECT_EQ(LastPut()[6], 33);
    EXPECT_EQ(LastPut()[12], 2);
}

TEST_F(IndicationHandlingTest, TheCipValueIsTheLowestBitOfTheMask) {
    const struct { uint32_t dwMask; uint16_t wValue; } cases[] = {{4, 2}, {1, 0}, {0, 0}, {2, 1}, {0x30, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dwMask);
        ClearSlots();
        int nId = -1;
        ASSERT_EQ(Connect_h(nId, "", c.dwMask, 0, 1, 0, nullptr), 0u);
        EXPECT_EQ(LastPut()[12] | (LastPut()[13] << 8), c.wValue);
    }
}

}  // namespace
