// The GUI tests' program: a wx application without a main loop (each test runs the windows it
// drives), an assertion handler that fails the run instead of letting an unexpected dialog block,
// and a watchdog for each test.
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

namespace {

constexpr auto kTestLimit = std::chrono::seconds(60);

class CGuiTestApp final : public wxApp {
public:
    bool OnInit() override { return true; }
};

// An assertion (among them wxTEST_DIALOG's "unexpected dialog") ends the run at once: the dialog
// would otherwise wait for a user that is not there.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
    std::fprintf(stderr, "wx assertion failed at %s:%d in %s: %s %s\n", file.utf8_str().data(), line,
                 func.utf8_str().data(), cond.utf8_str().data(), msg.utf8_str().data());
    std::fflush(stderr);
    _exit(3);
}

class CWatchdog final : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo& info) override {
        const std::string strName = std::string(info.test_suite_name()) + "." + info.name();
        m_bRunning = true;
        m_thread = std::thread([this, strName] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_cv.wait_for(lock, kTestLimit, [this] { return !m_bRunning; })) {
                std::fprintf(stderr, "watchdog: %s did not end within %lld s\n", strName.c_str(),
                             static_cast<long long>(kTestLimit.count()));
                std::fflush(stderr);
                _exit(2);
            }
        });
    }

    void OnTestEnd(const ::testing::TestInfo&) override {
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_bRunning = false;
        }
        m_cv.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bRunning = false;
    std::thread m_thread;
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) {
        return RUN_ALL_TESTS();
    }
    wxApp::SetInstance(new CGuiTestApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "cannot start the GUI (is there a display? run under xvfb-run)\n");
        return 1;
    }
    wxSetAssertHandler(FailOnAssert);
    delete wxLog::SetActiveTarget(new wxLogStderr);
    ::testing::UnitTest::GetInstance()->listeners().Append(new CWatchdog);
    const int nResult = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return nResult;
}
