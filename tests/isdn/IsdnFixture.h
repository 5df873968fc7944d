// A connection manager wired to the simulated controller under a driven clock, with the manager's
// globals, the settings and the trace switches reset for each test.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "isdn/CapiDriver.h"
#include "isdn/ConnectionManager.h"
#include "platform/Clock.h"
#include "sim/SimCapiController.h"
#include "tests/support/ScopedGlobals.h"
#include "tests/support/SimCapiDriver.h"

class IsdnFixture : public testing::Test {
protected:
    IsdnFixture();
    ~IsdnFixture() override;

    // Registers, listens and waits for the LISTEN_CONF; false when any of it fails.
    bool RegisterAndListen();
    // Polls until done() or nMaxPolls polls; returns done().
    bool PollUntil(const std::function<bool()>& done, int nMaxPolls = 200);
    // Connect_h on entry 0 and polls until the B channel is up.
    bool ConnectCall();
    // How many messages of this command and subcommand the manager put.
    int CountPuts(uint8_t byCommand, uint8_t bySub) const;
    double SecondsSince(Clock::TimePoint t) const;
    // After a job, whatever its ending: nothing is left running. The call is down, every
    // registration released, and the protocol file, the packet log and the job's file are closed.
    void ExpectNothingLeftRunning() const;

    ManualClock m_clock;
    CScopedClock m_clockScope{m_clock};
    CSimCapiController m_controller;
    CSimCapiDriver m_driver{m_controller};
};
