// The thread body of a job: the modem link, whose call is not part of this build, fails as a link
// that is not available; every other link runs the link sessions.
#include <gtest/gtest.h>

#include <thread>

#include "links/JobState.h"
#include "links/Numbering.h"
#include "tests/dbtool/DbToolFixture.h"
#include "ui/logic/SessionStart.h"

namespace {

class SessionStartTest : public DbToolTest {};

TEST_F(SessionStartTest, ModemJobFailsAsALinkThatIsNotAvailable) {
    g_nResultCode.store(-1);
    g_bTransferSuccess.store(true);
    const SessionProc proc = ChooseSessionProc(CONN_MODEM, [] { return 99; });
    std::thread session(proc);
    g_evStart.Set();
    ASSERT_TRUE(m_frontEnd.WaitForSessionDone(10000));
    session.join();
    EXPECT_EQ(g_nResultCode.load(), 1);
    EXPECT_FALSE(g_bTransferSuccess.load());
    EXPECT_EQ(m_frontEnd.MonitorLines(), std::vector<std::string>{"Modem link is not available in this build."});
}

TEST_F(SessionStartTest, OtherLinksRunTheLinkSessions) {
    for (int nLink : {CONN_ISDN, CONN_TCP, CONN_SERIAL, CONN_USB}) {
        EXPECT_EQ(ChooseSessionProc(nLink, [] { return 99; })(), 99) << nLink;
    }
}

}  // namespace
