// An AT-command modem on a serial device (termios, raw, 8N1). Open checks the modem with "AT" (up
// to three tries, 2 s each, for "OK"); Dial sends "ATDT<number>"; the answers are read a byte at a
// time, so that nothing the far end sends after "CONNECT" is taken from the session. Once the call
// stands, its loss shows as a hang-up or an error on the descriptor, or as carrier (DCD) low where
// the device has modem lines (a pty has none). DropCall lowers DTR where the device has it, else
// sends "ATH", after the escape sequence with its guard times when the modem is online.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "platform/ModemAnswerReader.h"
#include "platform/ModemLine.h"

class CAtModemLine final : public CModemLine {
public:
    static constexpr Milliseconds kCheckWait{2000};
    static constexpr int kCheckTries = 3;
    static constexpr Milliseconds kEscapeGuard{1000};
    static constexpr Milliseconds kDtrDropHold{500};

    CAtModemLine();
    ~CAtModemLine() override;
    CAtModemLine(const CAtModemLine&) = delete;
    CAtModemLine& operator=(const CAtModemLine&) = delete;

    bool Open(const std::string& strPath, int nMaxRate) override;
    bool Dial(const std::string& strNumber) override;
    ModemReply WaitReply(Clock::TimePoint deadline) override;
    void Cancel() override;
    bool IsCallLost() override;
    bool DropCall() override;
    bool Close() override;
    int Descriptor() const override { return m_fd; }

private:
    bool SetLine(int nMaxRate);
    bool SendCommand(const std::string& strCommand);
    // Answers until "OK", or until the wait ends without one: Ok, None, Lost or Cancelled.
    ModemReply WaitOk(Clock::TimePoint deadline);
    bool HasModemLines() const;

    int m_fd = -1;
    int m_aCancelPipe[2] = {-1, -1};  // Cancel writes a byte; the waits poll the read end
    std::atomic<bool> m_bCancelled{false};
    CModemAnswerReader m_answers;     // the answer line being read
    bool m_bOnline = false;           // CONNECT came: the modem carries data, not commands
};

std::unique_ptr<CModemLine> MakeAtModemLine();
