#include "tests/isdn/IsdnFixture.h"

#include "isdn/CapiBuilders.h"
#include "isdn/ConnectionHooks.h"
#include "isdn/IsdnReplies.h"
#include "isdn/IsdnFiles.h"
#include "isdn/IsdnSettings.h"
#include "isdn/IsdnTransfer.h"
#include "isdn/ProtocolOutput.h"
#include "links/JobState.h"

IsdnFixture::IsdnFixture() {
    SetCapiDriver(&m_driver);
    SetIsdnHooks(nullptr);
    SetIsdnToolTraits(kDbIsdnTraits);
    SetReplyKindTable(kDbReplyKinds);
    SetTraceSwitches(2);
    ClearSlots();
    g_anConnId[0] = g_anConnId[1] = -1;
    g_nConnId = 0;
    g_wApplId = 0;
    g_bListenConfirmed = g_bDataConfirmed = g_bB3Connected = g_bLineDisconnected = false;
    g_nRxBlockLength = 0;
    g_strDestination.Set("123");
}

IsdnFixture::~IsdnFixture() {
    SetCapiDriver(nullptr);
    SetIsdnHooks(nullptr);
    SetIsdnToolTraits(kDbIsdnTraits);
    SetReplyKindTable(kDbReplyKinds);
    ClearSlots();
    g_wApplId = 0;
}

bool IsdnFixture::RegisterAndListen() {
    return RegisterCAPI() > 0 && ListenAllControllers(0) == 0 && PollUntil([] { return g_bListenConfirmed; });
}

bool IsdnFixture::PollUntil(const std::function<bool()>& done, int nMaxPolls) {
    for (int i = 0; i < nMaxPolls && !done(); ++i) {
        Handle_CAPI_Msg();
    }
    return done();
}

bool IsdnFixture::ConnectCall() {
    return Connect_h(g_anConnId[0], "", 4, 0, 1, 0, nullptr) == 0 && PollUntil([] { return g_bB3Connected; });
}

int IsdnFixture::CountPuts(uint8_t byCommand, uint8_t bySub) const {
    int n = 0;
    for (const auto& put : m_driver.Puts()) {
        n += put[4] == byCommand && put[5] == bySub ? 1 : 0;
    }
    return n;
}

double IsdnFixture::SecondsSince(Clock::TimePoint t) const {
    return std::chrono::duration<double>(m_clock.Now() - t).count();
}

void IsdnFixture::ExpectNothingLeftRunning() const {
    EXPECT_FALSE(m_controller.CallUp()) << "the call";
    EXPECT_EQ(m_driver.Releases(), m_driver.Registrations()) << "the registration";
    EXPECT_EQ(g_pProtocolFile, nullptr) << "the protocol file";
    EXPECT_EQ(g_pPacketLog, nullptr) << "the packet log";
    EXPECT_EQ(g_pIsdnDbFile, nullptr) << "the database file or the image";
}
