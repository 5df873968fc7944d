// The pauses a session makes around each data step: a second after "Sending data." and before the
// transfer window opens, and two seconds after the step's outcome line and before the next line,
// each found among the waits the job's clock noted.
#pragma once

#include <vector>

#include "platform/FrontEnd.h"
#include "tests/support/PauseRecordingClock.h"

void ExpectPausesAroundEachDataStep(const std::vector<FrontEndNotification>& notifications,
                                    const std::vector<CPauseRecordingClock::Pause>& pauses);
