// The AT modem's answers in the bytes it sends, a byte at a time: lines end with CR or LF; a line
// is an answer when it is one of the modem's result texts ("OK", "CONNECT ...", "BUSY", "NO
// CARRIER" and its kin, "ERROR"). Echoed commands and other chatter are no answer; a line grown
// past 80 characters is no answer of a modem and is dropped.
#pragma once

#include <string>

#include "platform/ModemLine.h"

class CModemAnswerReader {
public:
    // The answer that byte c ended; ModemReply::None while no answer's line has ended.
    ModemReply Take(char c);
    // Forgets the part of a line read so far.
    void Clear() { m_strLine.clear(); }

private:
    std::string m_strLine;  // the line being read
};
