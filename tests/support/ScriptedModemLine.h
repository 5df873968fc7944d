// A modem whose answers are a script: each answer comes a set time after the dial command, on the
// process clock. What the call did to the modem (the number dialled, drops, closes) is kept in a
// record that outlives the line, so a test can look at it after the call has let the line go.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "links/Modem.h"
#include "platform/ModemLine.h"

struct ScriptedModemReply {
    Milliseconds after;  // after the dial command
    ModemReply reply;
};

struct ScriptedModemRecord {
    std::mutex mutex;
    std::condition_variable cv;
    // The script.
    bool bOpens = true;
    std::string strOpenFailure;  // FailureText after an open that failed
    std::vector<ScriptedModemReply> replies;
    bool bDropWorks = true;
    Milliseconds dropTakes{0};  // on the process clock
    bool bCloseWorks = true;
    std::atomic<bool> bCallLost{false};
    // What happened.
    int nLinesMade = 0;
    std::string strOpenedPath;
    int nOpenedRate = 0;
    std::vector<std::string> dialled;
    int nDrops = 0;       // DropCall calls begun
    int nDropsDone = 0;   // and ended
    int nCloses = 0;
    int nWaits = 0;  // WaitReply calls begun
    int nLossWatchers = 0;  // threads that have looked for the call's loss (IsCallLost) and not yet ended
    Clock::TimePoint tLastAnswer;  // when the last WaitReply returned
};

inline constexpr int kScriptedModemFd = 77;

// Makes a line on the record each time the call asks for one.
ModemLineFactory ScriptedModemFactory(std::shared_ptr<ScriptedModemRecord> pRecord);
