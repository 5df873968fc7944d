#include "links/Modem.h"

#include <algorithm>

#include "links/DialNumber.h"
#include "links/JobState.h"
#include "links/StatusLog.h"
#include "platform/AtModemLine.h"
#include "platform/ProfileKeys.h"

// The database tool waits on a clock, the upgrade tool in passes.
const CModemTraits kDbToolModemTraits{
    .szDialingLine = "The call state : dialing",
    .nMaxRate = 38400,
    .nWaitSeconds = 60,
    .nDropFailedResult = -3,
    .nCloseFailedResult = -3,
};

const CModemTraits kUpgradeToolModemTraits{
    .nMaxRate = 57600,
    .nPasses = 301,
    .nPassPauseMs = 100,
    .nDotEveryPasses = 10,
    .nDropFailedResult = -1,
    .nCloseFailedResult = -2,
};

namespace {
constexpr Milliseconds kDotInterval{1000};
}  // namespace

std::vector<ModemDevice> ReadModemList() {
    ModemDeviceList list = ReadModemDevices();
    for (const std::string& strKey : list.malformed) {
        WriteTraceLinef("[%s] %s is not \"<name>|<path>\": left out of the modems", kSectionModemDevices,
                        strKey.c_str());
    }
    return std::move(list.devices);
}

CModem::CModem(const CModemTraits& traits, ModemLineFactory makeLine)
    : m_traits(traits), m_makeLine(makeLine ? std::move(makeLine) : ModemLineFactory(MakeAtModemLine)) {
    g_bCallConnected.store(false);
    g_bCallAlive.store(true);
}

CModem::~CModem() {
    StopWatch();
    if (m_pLine) {
        m_pLine->Close();
    }
}

bool CModem::Dial(const std::string& strNumber) {
    if (!IsValidDialNumber(strNumber)) {
        MonitorPrint(kDialNumberRefusedText);
        return false;
    }
    m_strNumber = strNumber;
    return Connect() == 0;
}

bool CModem::HangUp() { return Shutdown() == 0; }

int CModem::Connect() {
    const int nModem = ReadProfileInt(kProfModem);
    if (nModem == -1) {
        return -5;
    }
    const std::vector<ModemDevice> devices = ReadModemList();
    const auto device = std::find_if(devices.begin(), devices.end(),
                                     [nModem](const ModemDevice& entry) { return entry.nId == nModem; });
    if (device == devices.end()) {
        return -2;
    }
    return MakeCall(device->strPath) < 0 ? -2 : 0;
}

int CModem::MakeCall(const std::string& strPath) {
    // A new call starts unconnected, whatever the last one left behind.
    StopWatch();
    g_bCallConnected.store(false);
    g_bCallAlive.store(true);
    CModemLine* pLine = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_lineMutex);
        m_pLine = m_makeLine();
        pLine = m_pLine.get();
    }
    if (m_bAbort.load()) {
        return -1;
    }
    if (!pLine->Open(strPath, m_traits.nMaxRate)) {
        if (const std::string strWhy = pLine->FailureText(); !strWhy.empty()) {
            WriteTraceLine(strWhy);
        }
        return -1;
    }
    if (!pLine->Dial(m_strNumber)) {
        return -1;
    }
    LineCallback(CallEvent::Dialing);
    const bool bConnected = m_traits.nPasses > 0 ? WaitForPasses() : WaitForClock();
    if (!bConnected || !g_bCallAlive.load()) {
        return -1;
    }
    m_hComm = pLine->Descriptor();
    StartWatch();
    return m_hComm;
}

bool CModem::WaitForClock() {
    const Clock::TimePoint tStart = ClockNow();
    const Clock::TimePoint tGiveUp = tStart + std::chrono::seconds(m_traits.nWaitSeconds);
    Clock::TimePoint tLastDot = tStart;
    while (!g_bCallConnected.load()) {
        if (!g_bCallAlive.load() || m_bAbort.load()) {
            return false;
        }
        const Clock::TimePoint tNow = ClockNow();
        if (tNow >= tGiveUp) {
            g_bCallAlive.store(false);
            return false;
        }
        if (tNow - tLastDot >= kDotInterval) {
            MonitorPrint(".");
            tLastDot = tNow;
        }
        OnReply(m_pLine->WaitReply(std::min(tLastDot + kDotInterval, tGiveUp)));
    }
    return true;
}

bool CModem::WaitForPasses() {
    for (int nPass = 0;; ++nPass) {
        if (!g_bCallAlive.load() || m_bAbort.load()) {
            return false;
        }
        ClockSleep(Milliseconds(m_traits.nPassPauseMs));
        if (nPass >= m_traits.nPasses) {
            g_bCallAlive.store(false);
            return false;
        }
        if (nPass > 0 && nPass % m_traits.nDotEveryPasses == 0) {
            MonitorPrint(".");
        }
        // Takes what the modem has said by now; never waits.
        OnReply(m_pLine->WaitReply(ClockNow()));
        if (g_bCallConnected.load()) {
            return true;
        }
    }
}

void CModem::OnReply(ModemReply reply) {
    switch (reply) {
        case ModemReply::Connect:
            LineCallback(CallEvent::Connected);
            break;
        case ModemReply::Busy:
            LineCallback(CallEvent::Busy);
            break;
        case ModemReply::NoCarrier:
        case ModemReply::Lost:
            LineCallback(CallEvent::Disconnected);
            break;
        case ModemReply::Error:
            LineCallback(CallEvent::ReplyError);
            break;
        case ModemReply::None:
        case ModemReply::Ok:
        case ModemReply::Cancelled:
            break;
    }
}

void CModem::LineCallback(CallEvent event) {
    switch (event) {
        case CallEvent::Dialing:
            if (m_traits.szDialingLine != nullptr) {
                MonitorPrint(m_traits.szDialingLine);
            }
            break;
        case CallEvent::Connected:
            MonitorPrint("The call is connected");
            g_bCallConnected.store(true);
            break;
        case CallEvent::Busy:
            MonitorPrint("The line is busy");
            g_bCallAlive.store(false);
            break;
        case CallEvent::Disconnected:
            MonitorPrint("The call is disonnected");
            g_bCallConnected.store(false);
            g_bCallAlive.store(false);
            break;
        case CallEvent::ReplyError:
            g_bCallConnected.store(false);
            break;
    }
}

void CModem::Abort() {
    m_bAbort.store(true);
    g_bCallAlive.store(false);
    std::lock_guard<std::mutex> lock(m_lineMutex);
    if (m_pLine) {
        m_pLine->Cancel();
    }
}

int CModem::Shutdown() { return TakeShutdown()(); }

std::function<int()> CModem::TakeShutdown() {
    g_bCallConnected.store(false);
    g_bCallAlive.store(false);
    StopWatch();
    std::shared_ptr<CModemLine> pLine;
    {
        std::lock_guard<std::mutex> lock(m_lineMutex);
        pLine = std::move(m_pLine);
    }
    // The descriptor is gone whatever fails: it is never closed a second time.
    m_hComm = -1;
    m_bAbort.store(false);
    // The task keeps what it needs by value: it may run after this object has gone.
    return [pLine, nDropFailed = m_traits.nDropFailedResult, nCloseFailed = m_traits.nCloseFailedResult] {
        int nResult = 0;
        if (pLine) {
            if (!pLine->DropCall()) {
                WriteTraceLine("The modem did not take the hang-up");
                nResult = nDropFailed;
            }
            if (!pLine->Close()) {
                WriteTraceLine("Closing the modem device failed");
                nResult = nResult != 0 ? nResult : nCloseFailed;
            }
        }
        return nResult;
    };
}

void CModem::StartWatch() {
    m_evStopWatch.ResetEvent();
    m_watch = std::thread([this] {
        while (!m_evStopWatch.WaitFor(kWatchInterval)) {
            if (m_pLine->IsCallLost()) {
                LineCallback(CallEvent::Disconnected);
                return;
            }
        }
    });
}

void CModem::StopWatch() {
    m_evStopWatch.Set();
    if (m_watch.joinable()) {
        m_watch.join();
    }
}
