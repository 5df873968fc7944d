#include "tests/e2e/DataStepPauses.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr Milliseconds kBeforeStep{1000};
constexpr Milliseconds kAfterStep{2000};

bool IsLine(const FrontEndNotification& notification, const std::string& strPrefix) {
    return notification.kind == NotificationKind::MonitorLine && notification.strText.rfind(strPrefix, 0) == 0;
}

// The first notification from nFrom on that matches, or the count when none does.
template <class Match>
size_t Find(const std::vector<FrontEndNotification>& notifications, size_t nFrom, Match match) {
    while (nFrom < notifications.size() && !match(notifications[nFrom])) {
        ++nFrom;
    }
    return nFrom;
}

// How many pauses of exactly this length began after notification nAfter and no later than
// notification nUntil came.
int PausesBetween(const std::vector<CPauseRecordingClock::Pause>& pauses, Milliseconds length, size_t nAfter,
                  size_t nUntil) {
    int nCount = 0;
    for (const CPauseRecordingClock::Pause& pause : pauses) {
        if (pause.length == length && pause.nNotificationsBefore > nAfter && pause.nNotificationsBefore <= nUntil) {
            ++nCount;
        }
    }
    return nCount;
}

}  // namespace

void ExpectPausesAroundEachDataStep(const std::vector<FrontEndNotification>& notifications,
                                    const std::vector<CPauseRecordingClock::Pause>& pauses) {
    const auto isLine = [](const char* szPrefix) {
        return [szPrefix](const FrontEndNotification& notification) { return IsLine(notification, szPrefix); };
    };
    const auto isKind = [](NotificationKind kind) {
        return [kind](const FrontEndNotification& notification) { return notification.kind == kind; };
    };
    int nSteps = 0;
    for (size_t nStep = 0; nStep < notifications.size(); ++nStep) {
        const FrontEndNotification& step = notifications[nStep];
        if (step.kind != NotificationKind::MonitorLine || step.strText != "Sending data.") {
            continue;
        }
        ++nSteps;
        SCOPED_TRACE("data step " + std::to_string(nSteps));
        const size_t nOpen = Find(notifications, nStep, isKind(NotificationKind::TransferOpen));
        const size_t nClose = Find(notifications, nOpen, isKind(NotificationKind::TransferClose));
        const size_t nOutcome = Find(notifications, nClose, isLine("Sending data..."));
        const size_t nNext = Find(notifications, nOutcome + 1, isKind(NotificationKind::MonitorLine));
        ASSERT_LT(nOutcome, notifications.size()) << "the data step has no outcome line";
        EXPECT_EQ(PausesBetween(pauses, kBeforeStep, nStep, nOpen), 1)
            << "pauses of 1000 ms between the step line and the transfer window";
        EXPECT_EQ(PausesBetween(pauses, kAfterStep, nOutcome, nNext), 1)
            << "pauses of 2000 ms between the outcome line and the next line";
    }
    EXPECT_GT(nSteps, 0) << "no data step";
}
