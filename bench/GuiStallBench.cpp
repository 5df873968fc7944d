// The GUI thread's longest stall during LAN jobs against the simulated system: the real progress
// dialog of dbxfer (with its monitor and the "File Transferring" window) runs each job with the real
// session thread, while a 2 ms timer on the GUI thread notes when the event loop gets to it. The
// longest time between two of its ticks while the job runs is the longest stall of the loop (the
// user's clicks, paints and the dialog's own timer wait as long); the goal is under 50 ms. Beside
// each stall stand how much of it the GUI thread ran and how much it spent runnable but waiting for
// a CPU (from the kernel's schedstat): on a busy machine the wait is the scheduler's, not the
// program's; the rest of a stall the thread was blocked. A serial
// job over a pty, where ZMODEM runs unpaced and the engine's updates come fastest, is shown beside.
// Every job must end well and move the database: the downloaded file holds the system's database,
// and the upload, of that file with its bytes turned over, leaves those bytes in the system.
//
// Run by hand under an X server:
//   cmake --build <build dir> --target gui_stall_bench
//   xvfb-run -a -s "-screen 0 1024x768x24" <build dir>/bench/gui_stall_bench
// With --short it runs only the TKX-70's pair of LAN jobs (512 KiB) and holds no stall to the goal:
// a check that the bench still works, not a measurement.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/timer.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "dbtool/gui/DbWizard.h"
#include "dbtool/session/DbSessionThread.h"
#include "links/AccessWord.h"
#include "links/DbFileHeader.h"
#include "links/JobState.h"
#include "links/Numbering.h"
#include "links/StatusLog.h"
#include "platform/FrontEnd.h"
#include "platform/Profile.h"
#include "platform/ProfileKeys.h"
#include "platform/ToolTraits.h"
#include "sim/SimSystem.h"
#include "tests/support/TcpTestPeer.h"
#include "tests/support/TempDir.h"
#include "transfer/ui/WxFrontEnd.h"
#include "ui/gui/ProgressInfoDlg.h"
#include "ui/logic/ProgressInfo.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kProbePeriodMs = 2;
constexpr double kGoalMs = 50.0;
constexpr AdminPassword kPassword = {'b', '7', 'e', 'n'};
constexpr const char* kAccessWord = "benchx";
constexpr int kSerialBaudIndex = 4;

class CBenchApp final : public wxApp {
public:
    bool OnInit() override { return true; }
};

// The end-of-job message box is answered OK at once, as a user would after reading it.
class CAnswerOk final : public wxModalDialogHook {
protected:
    int Enter(wxDialog*) override { return wxID_OK; }
    void Exit(wxDialog*) override {}
};

// The calling thread's time on a CPU and waiting on a run queue, from /proc/thread-self/schedstat;
// zero where the kernel does not keep it.
struct SchedTimes {
    Clock::duration onCpu{};
    Clock::duration runQueue{};
};

SchedTimes ReadSchedTimes() {
    std::ifstream file("/proc/thread-self/schedstat");
    long long nOnCpuNs = 0;
    long long nWaitNs = 0;
    file >> nOnCpuNs >> nWaitNs;
    if (!file) {
        return {};
    }
    return {std::chrono::nanoseconds(nOnCpuNs), std::chrono::nanoseconds(nWaitNs)};
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Ticks on the GUI thread; while a job runs, keeps the longest time between two ticks and how much
// of it the thread waited for a CPU.
class CStallProbe final : public wxEvtHandler {
public:
    CStallProbe() : m_timer(this) {
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnTick(); });
        m_timer.Start(kProbePeriodMs);
    }
    ~CStallProbe() override { m_timer.Stop(); }

    double LongestMs() const { return Ms(m_longest); }
    double LongestOnCpuMs() const { return Ms(m_longestSched.onCpu); }
    double LongestRunQueueMs() const { return Ms(m_longestSched.runQueue); }
    long Ticks() const { return m_nTicks; }
    double JobSeconds() const { return std::chrono::duration<double>(m_tEnd - m_tStart).count(); }

private:
    void OnTick() {
        const Clock::time_point tNow = Clock::now();
        const SchedTimes schedNow = ReadSchedTimes();
        const bool bBusy = g_bBusy.load();
        if (bBusy && !m_bRunning) {
            m_bRunning = true;
            m_tStart = tNow;
        } else if (m_bRunning) {
            if (tNow - m_tLast > m_longest) {
                m_longest = tNow - m_tLast;
                m_longestSched = {schedNow.onCpu - m_schedLast.onCpu, schedNow.runQueue - m_schedLast.runQueue};
            }
            ++m_nTicks;
            m_tEnd = tNow;
            m_bRunning = bBusy;
        }
        m_tLast = tNow;
        m_schedLast = schedNow;
    }

    wxTimer m_timer;
    bool m_bRunning = false;
    Clock::time_point m_tLast = Clock::now();
    Clock::time_point m_tStart;
    Clock::time_point m_tEnd;
    Clock::duration m_longest{};
    SchedTimes m_schedLast;
    SchedTimes m_longestSched;
    long m_nTicks = 0;
};

struct BenchCase {
    const char* szName;
    SimLinkKind eLink;
    int nSystemType;
    const char* szVersion;  // decides the fast path on LAN for the TKX-900 family
    bool bInShortRun;       // run by --short too
};

struct JobFigures {
    bool bSuccess = false;
    double dLongestMs = 0;
    double dOnCpuMs = 0;
    double dRunQueueMs = 0;
    long nTicks = 0;
    double dSeconds = 0;
};

// One job of the progress dialog from Start to its end, as the wizard's step 3 runs it.
JobFigures RunJob(CWxFrontEnd& frontEnd, int nUpDownSelect) {
    WriteProfileInt(kProfUpDownSelect, nUpDownSelect);
    CProgressInfoModel model(kDbFrontEnd);
    CProgressInfoDlg dialog(model, frontEnd, SessionThreadProc, ShowDbSessionEnd);
    CStallProbe probe;
    dialog.CallAfter([&dialog] {
        wxWindow* pStart = dialog.FindWindow(IDC_PROGRESS_START);
        wxCommandEvent click(wxEVT_BUTTON, IDC_PROGRESS_START);
        click.SetEventObject(pStart);
        pStart->ProcessWindowEvent(click);
    });
    dialog.RunModeless();
    JobFigures figures;
    figures.bSuccess = g_bTransferSuccess.load();
    figures.dLongestMs = probe.LongestMs();
    figures.dOnCpuMs = probe.LongestOnCpuMs();
    figures.dRunQueueMs = probe.LongestRunQueueMs();
    figures.nTicks = probe.Ticks();
    figures.dSeconds = probe.JobSeconds();
    return figures;
}

std::vector<uint8_t> FileBytes(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// The database in the file, after its header; empty when the file holds no more than a header.
std::vector<uint8_t> FileDatabase(const std::filesystem::path& file) {
    const std::vector<uint8_t> abFile = FileBytes(file);
    return abFile.size() > DB_HEADER_SIZE ? std::vector<uint8_t>(abFile.begin() + DB_HEADER_SIZE, abFile.end())
                                          : std::vector<uint8_t>();
}

// Turns every byte of the file's database over, so that the upload carries bytes the system does
// not hold yet.
void TurnOverDatabase(const std::filesystem::path& file) {
    std::vector<uint8_t> abFile = FileBytes(file);
    for (size_t n = DB_HEADER_SIZE; n < abFile.size(); ++n) {
        abFile[n] = static_cast<uint8_t>(~abFile[n]);
    }
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(abFile.data()), static_cast<long>(abFile.size()));
}

// The last lines of the tool's trace file, where a failed job's last steps stand.
void PrintTraceTail() {
    constexpr size_t kTailLines = 20;
    std::ifstream trace(TraceFilePath());
    std::vector<std::string> astrTail;
    for (std::string strLine; std::getline(trace, strLine);) {
        astrTail.push_back(std::move(strLine));
        if (astrTail.size() > kTailLines) {
            astrTail.erase(astrTail.begin());
        }
    }
    for (const std::string& strLine : astrTail) {
        std::printf("    %s\n", strLine.c_str());
    }
}

// What the system made of the job's data step, in words.
std::string DataStepOutcome(const SimSessionRecord& record) {
    return record.dataSteps.empty() ? "no data step" : record.dataSteps.back().strOutcome;
}

// Whether the job ended well and the system holds the file's database; says what went wrong when
// not. The system's side of a job may still be finishing when the PC's side has ended (its thread
// can lag behind on a busy machine), so its record of the job's end is awaited first. A failed job
// is reported as such: its bytes are not compared.
bool JobMovedDatabase(const CSimSystem& sim, size_t nJobsRun, bool bJobSucceeded, const std::filesystem::path& file,
                      const char* szJob) {
    if (!sim.WaitForEndedSessions(nJobsRun, std::chrono::seconds(10))) {
        std::printf("  after the %s, the system has not ended the job\n", szJob);
        return false;
    }
    const std::string strOutcome = DataStepOutcome(sim.LastSession());
    if (!bJobSucceeded) {
        std::printf("  the %s failed; the system's data step: %s; the trace ends:\n", szJob, strOutcome.c_str());
        PrintTraceTail();
        return false;
    }
    const std::vector<uint8_t> abDatabase = FileDatabase(file);
    if (abDatabase.empty() || abDatabase != sim.ReadImage(sim.BaseAddress(), static_cast<uint32_t>(abDatabase.size()))) {
        std::printf("  after the %s, the file and the system's database differ (the system's data step: %s)\n",
                    szJob, strOutcome.c_str());
        return false;
    }
    return true;
}

// A download of the whole database into a file, then an upload of that file with its bytes turned
// over, against a fresh system. False when a job failed or its bytes did not arrive.
bool RunCase(CWxFrontEnd& frontEnd, const BenchCase& c, const std::filesystem::path& dir, double& dWorstMs) {
    const bool bLan = c.eLink == SimLinkKind::Lan;
    SimConfig config;
    config.eLink = c.eLink;
    config.strLanAddress = bLan ? FreshLoopbackAddress() : std::string();
    config.strAccessWord = kAccessWord;
    config.nSystemType = c.nSystemType;
    config.strVersion = c.szVersion;
    config.adminPassword = std::array<uint8_t, 4>{kPassword[0], kPassword[1], kPassword[2], kPassword[3]};
    config.strScratchDir = dir.string();
    CSimSystem sim(config);
    std::string strError;
    if (!sim.Start(strError)) {
        std::fprintf(stderr, "gui_stall_bench: the simulated system did not start: %s\n", strError.c_str());
        return false;
    }
    WriteProfileInt(kProfSystemType, c.nSystemType);
    WriteProfileInt(kProfConnectionType, bLan ? CONN_TCP : CONN_SERIAL);
    if (!bLan) {
        // COM1 is the system's pty, at 19200 baud, where the sender does not pause between sub-packets.
        GetProfile().WriteProfileString(kSectionCom, "COM1", sim.Address());
        WriteProfileInt(kProfBaudRate, kSerialBaudIndex);
        g_nPortIndex.store(0);
        g_nBaudIndex.store(kSerialBaudIndex);
        StoreAccessWord(kAccessWord);
    }
    WriteProfileInt(kProfDBSizeType, 0);
    WriteProfileInt(kProfDBRange, DBRANGE_WHOLE);
    const std::filesystem::path file = dir / (std::string(c.szName) + ".usr");
    g_strDBFileName.Set(file.string());
    g_strDestination.Set(bLan ? sim.Address() : std::string());
    g_abAdminPassword.Set(kPassword);

    bool bAllPassed = true;
    size_t nJobsRun = 0;
    for (const int nUpDownSelect : {1, 0}) {
        const JobFigures figures = RunJob(frontEnd, nUpDownSelect);
        ++nJobsRun;
        const char* szJob = nUpDownSelect == 1 ? "download" : "upload";
        std::printf("%-28s %-8s %-7s %6.2f s  %6ld loop turns  longest stall %6.1f ms (ran %5.1f, waited for a CPU %5.1f)\n",
                    c.szName, szJob, figures.bSuccess ? "ok" : "FAILED",
                    figures.dSeconds, figures.nTicks, figures.dLongestMs, figures.dOnCpuMs, figures.dRunQueueMs);
        std::fflush(stdout);
        dWorstMs = std::max(dWorstMs, figures.dLongestMs);
        bAllPassed = JobMovedDatabase(sim, nJobsRun, figures.bSuccess, file, szJob) && bAllPassed;
        if (nUpDownSelect == 1) {
            TurnOverDatabase(file);
        }
    }
    return bAllPassed;
}

}  // namespace

int main(int argc, char** argv) {
    const bool bShort = argc > 1 && std::string_view(argv[1]) == "--short";
    if (bShort) {
        argv[1] = argv[0];
        --argc;
        ++argv;
    }
    CTempDir dir;
    setenv("XDG_CONFIG_HOME", (dir.Path() / "config").c_str(), 1);
    std::filesystem::current_path(dir.Path());
    SetToolTraits(kDbToolTraits);
    SetTraceLocation(dir.Path().string(), "01010000");

    wxApp::SetInstance(new CBenchApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "gui_stall_bench: cannot start the GUI (is there a display? run under xvfb-run)\n");
        return 1;
    }
    delete wxLog::SetActiveTarget(new wxLogStderr);
    int nExit = 0;
    {
        CAnswerOk answerOk;
        answerOk.Register();
        CWxFrontEnd frontEnd;
        SetFrontEnd(&frontEnd);
        const std::vector<BenchCase> cases = {
            {"LAN TKX-70 fast path", SimLinkKind::Lan, SYS_TKX70, "QV66P-A1.20", true},
            {"LAN TKX-900 Exp fast path", SimLinkKind::Lan, SYS_TKX900EXP, "QV60P-C18.0", false},
            {"LAN TKX-900 ZMODEM", SimLinkKind::Lan, SYS_TKX900, "QV30P-A1.20", false},
            // For comparison: a pty keeps no baud rate, so ZMODEM runs as fast as the CPU allows.
            {"serial TKX-70 ZMODEM (pty)", SimLinkKind::Serial, SYS_TKX70, "QV66P-A1.20", false},
        };
        std::printf("GUI thread's longest stall during LAN jobs (probe every %d ms; goal under %.0f ms)\n",
                    kProbePeriodMs, kGoalMs);
        double dWorstLanMs = 0;
        for (const BenchCase& c : cases) {
            if (bShort && !c.bInShortRun) {
                continue;
            }
            double dWorstMs = 0;
            if (!RunCase(frontEnd, c, dir.Path(), dWorstMs)) {
                nExit = 1;
            }
            if (c.eLink == SimLinkKind::Lan) {
                dWorstLanMs = std::max(dWorstLanMs, dWorstMs);
            }
        }
        std::printf("longest stall of all LAN jobs: %.1f ms (%s)\n", dWorstLanMs,
                    dWorstLanMs < kGoalMs ? "under the goal" : "OVER THE GOAL");
        if (dWorstLanMs >= kGoalMs && !bShort) {
            nExit = 1;
        }
        frontEnd.Shutdown();
        SetFrontEnd(nullptr);
        answerOk.Unregister();
    }
    SetProfile(nullptr);
    wxTheApp->OnExit();
    wxEntryCleanup();
    std::filesystem::current_path("/");
    return nExit;
}
