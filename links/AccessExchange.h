// The access exchange of the links on which the system asks for the access word in text (serial,
// modem, USB): Enter wakes the system, its "PASSWORD: " prompt is awaited (three waits at most,
// each after an Enter), then the access word and CR answer it. The link is asked before each
// state whether it has gone. How often a failed Enter is tried and the line logged when none went
// are the link's traits (nEnterTries, szEnterFailed).
#pragma once

#include <functional>

#include "links/PacketLink.h"

// The three calls of the link the exchange runs on.
struct AccessCalls {
    std::function<bool()> sendEnter;
    std::function<bool()> waitPrompt;  // true once the prompt came
    std::function<bool()> sendAccessWord;
};

// Where the exchange starts: a modem call's far end shows its prompt by itself.
enum class AccessStart { Enter, WaitPrompt };

// True when the access word went and the link is still there.
bool RunAccessExchange(CPacketLink& link, const AccessCalls& calls, AccessStart start);
