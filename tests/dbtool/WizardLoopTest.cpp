// The step loop: it opens what the step names, each dialog sets the next step, and the loop ends at
// step 6 or 7 or after one invalid-step message.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "links/JobState.h"
#include "tests/dbtool/DbToolFixture.h"
#include "ui/logic/WizardLoop.h"

namespace {

// Records what the loop opened; each step's "dialog" sets the next step from a script.
class CScriptedSteps final : public CWizardSteps {
public:
    explicit CScriptedSteps(std::vector<int> anNextSteps) : m_anNextSteps(std::move(anNextSteps)) {}

    void RunSystemSelection() override { Record("system"); }
    void RunConnectionType() override { Record("connection"); }
    void RunUserInfo() override { Record("user"); }
    void RunProgress() override {
        m_anResultCodesAtProgress.push_back(g_nResultCode.load());
        g_nResultCode.store(1);  // as a finished session leaves it
        Record("progress");
    }
    void ShowSessionResult() override { Record("result"); }
    void ShowInvalidStep() override { m_astrOpened.push_back("invalid"); }

    std::vector<std::string> m_astrOpened;
    std::vector<int> m_anResultCodesAtProgress;

private:
    void Record(const std::string& strWhat) {
        m_astrOpened.push_back(strWhat);
        ASSERT_LT(m_nNext, m_anNextSteps.size()) << "the loop opened more than the script has";
        g_nWizardStep.store(m_anNextSteps[m_nNext++]);
    }

    std::vector<int> m_anNextSteps;
    size_t m_nNext = 0;
};

class WizardLoopTest : public DbToolTest {};

TEST_F(WizardLoopTest, StartUpBeginsAtSystemSelectionIdle) {
    g_nWizardStep.store(5);
    g_bBusy.store(true);
    StartUpWizard();
    EXPECT_EQ(g_nWizardStep.load(), STEP_SYSTEM_SELECTION);
    EXPECT_FALSE(g_bBusy.load());
    EXPECT_EQ(GetTraceLocation().strStamp.size(), 8u);
}

TEST_F(WizardLoopTest, RunsTheStepsEachDialogNames) {
    struct Case {
        const char* szName;
        std::vector<int> anNextSteps;
        std::vector<std::string> astrOpened;
    };
    const Case cases[] = {
        {"cancel in the first dialog", {STEP_EXIT}, {"system"}},
        {"a job, then No in the Again dialog",
         {STEP_CONNECTION_TYPE, STEP_USER_INFO, STEP_PROGRESS, STEP_RESULT, STEP_EXIT},
         {"system", "connection", "user", "progress", "result"}},
        {"Back from the progress dialog",
         {STEP_CONNECTION_TYPE, STEP_USER_INFO, STEP_PROGRESS, STEP_USER_INFO, STEP_EXIT},
         {"system", "connection", "user", "progress", "user"}},
        {"two jobs", {1, 2, 3, 5, 0, 1, 2, 3, 5, 7},
         {"system", "connection", "user", "progress", "result", "system", "connection", "user", "progress",
          "result"}},
        {"a user abort brings the progress dialog back", {1, 2, 3, 5, 3, 7},
         {"system", "connection", "user", "progress", "result", "progress"}},
        {"step 6 ends the loop too", {STEP_END}, {"system"}},
        {"step 4 is invalid", {1, 4}, {"system", "connection", "invalid"}},
        {"a step beyond 7 is invalid", {8}, {"system", "invalid"}},
        {"a negative step is invalid", {-1}, {"system", "invalid"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        g_nWizardStep.store(STEP_SYSTEM_SELECTION);
        CScriptedSteps steps(c.anNextSteps);
        EXPECT_EQ(RunWizardLoop(steps), 0);
        EXPECT_EQ(steps.m_astrOpened, c.astrOpened);
    }
}

TEST_F(WizardLoopTest, ProgressStepOpensWithResultCodeMinusOne) {
    g_nWizardStep.store(STEP_PROGRESS);
    g_nResultCode.store(1);
    CScriptedSteps steps({STEP_RESULT, STEP_PROGRESS, STEP_EXIT});
    RunWizardLoop(steps);
    ASSERT_EQ(steps.m_anResultCodesAtProgress.size(), 2u);
    EXPECT_EQ(steps.m_anResultCodesAtProgress[0], -1);
    EXPECT_EQ(steps.m_anResultCodesAtProgress[1], -1);
}

}  // namespace
