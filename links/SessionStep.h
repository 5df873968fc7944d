// The shape every session state shares: log the state's first line, run its step, log
// "<label>...Success" or "<label>...Fail" and name the next state. A session's state machine is
// then a table of calls such as
//   state = Step("Negotiating", [&] { return Negotiate(link, tool); }, State::Send, State::Disconnect);
#pragma once

#include <string>

#include "links/StatusLog.h"

// With a first line of its own (".Connecting to system.(COM1)" before "Connecting to system").
template <typename State, typename Fn>
State Step(const std::string& strFirstLine, const char* szLabel, Fn&& fnStep, State onSuccess, State onFailure) {
    MonitorPrint(strFirstLine);
    if (fnStep()) {
        MonitorPrintf("%s...Success", szLabel);
        return onSuccess;
    }
    MonitorPrintf("%s...Fail", szLabel);
    return onFailure;
}

// The first line is the label and a full stop.
template <typename State, typename Fn>
State Step(const char* szLabel, Fn&& fnStep, State onSuccess, State onFailure) {
    return Step(std::string(szLabel) + ".", szLabel, fnStep, onSuccess, onFailure);
}

// A step whose outcome does not matter (closing, stopping): it always logs "...Success".
template <typename State, typename Fn>
State FinalStep(const char* szLabel, Fn&& fnStep, State next) {
    return Step(
        szLabel,
        [&] {
            fnStep();
            return true;
        },
        next, next);
}
