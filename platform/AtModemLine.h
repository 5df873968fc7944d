// An AT-command modem on a serial device (termios, raw, 8N1). Open checks the modem with "AT" (up
// to three tries, 2 s each, for "OK"); Dial sends "ATDT<number>"; the answers are read a byte at a
// time, so that nothing the far end sends after "CONNECT" is taken from the session. Once the call
// stands, its loss shows as a hang-up or an error on the descriptor, or as carrier (DCD) low once
// carrier has been seen high during the call: a modem that never reports DCD, or an adapter
// without it wired, reads low throughout. DropCall lowers DTR where the device has modem lines and
// checks that carrier fell; a modem set to ignore DTR, a device without modem lines, or carrier
// that tells nothing gets "ATH", after the escape sequence with its guard times when online.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "platform/ModemAnswerReader.h"
#include "platform/ModemControl.h"
#include "platform/ModemLine.h"

class CAtModemLine final : public CModemLine {
public:
    static constexpr Milliseconds kCheckWait{2000};
    static constexpr int kCheckTries = 3;
    static constexpr Milliseconds kEscapeGuard{1000};
    static constexpr Milliseconds kCarrierDropWait{1000};  // after DTR fell

    explicit CAtModemLine(std::unique_ptr<CModemControl> pControl = MakeDeviceModemControl());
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
    std::string FailureText() const override { return m_strFailure; }

private:
    bool SetLine(int nMaxRate);
    bool SendCommand(const std::string& strCommand);
    // Answers until "OK", or until the wait ends without one: Ok, None, Lost or Cancelled.
    ModemReply WaitOk(Clock::TimePoint deadline);
    bool Fail(const std::string& strWhy);
    // The modem's own hang-up: back to command mode when online, then "ATH".
    bool HangUpByCommand();

    std::unique_ptr<CModemControl> m_pControl;
    int m_fd = -1;
    int m_aCancelPipe[2] = {-1, -1};  // Cancel writes a byte; the waits poll the read end
    std::atomic<bool> m_bCancelled{false};
    CModemAnswerReader m_answers;     // the answer line being read
    bool m_bOnline = false;           // CONNECT came: the modem carries data, not commands
    std::atomic<bool> m_bCarrierSeen{false};  // DCD has read high during this call
    std::string m_strFailure;         // why the last Open failed
};

std::unique_ptr<CModemLine> MakeAtModemLine();
