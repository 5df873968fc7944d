// Step 5: the end-of-job message table, the user-abort rule and the Again dialog.
#include <gtest/gtest.h>

#include <string>

#include "dbtool/logic/DbFrontEnd.h"
#include "links/JobState.h"
#include "tests/dbtool/DbToolFixture.h"
#include "ui/logic/SessionResult.h"
#include "ui/logic/WizardLoop.h"

namespace {

class SessionResultTest : public DbToolTest {};

TEST_F(SessionResultTest, MessagesOfTheResultCodes) {
    const std::string kRetry = "\n              Please try again in a few seconds";
    struct Case {
        int nCode;
        std::optional<std::string> strMessage;
    };
    const Case cases[] = {
        {-1, std::nullopt},
        {0, std::nullopt},
        {1, std::nullopt},
        {2, std::nullopt},
        {3, std::nullopt},
        {4, "ERROR : CAPI is not installed !"},
        {7, "ERROR : Cannot create TRACE file !"},
        {10, "ERROR : Cannot create TRACE file !"},
        {16, "ERROR : Password Incorrect !"},
        {20, "ERROR : Too many communication errors !"},
        {21, std::nullopt},
        {24, "ERROR : Remote system does not respond !"},
        {26, std::nullopt},
        {27, "ERROR : Connection setup was not successful !" + kRetry},
        {31, "ERROR : Abnormal disconnection during data transmission !" + kRetry},
        {32, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nCode);
        EXPECT_EQ(ResultCodeMessage(kDbFrontEnd, c.nCode), c.strMessage);
    }
    // Every code from 4 to 31 but 21 and 26 has a message; the retry texts have 14 blanks.
    for (int nCode = 4; nCode <= 31; ++nCode) {
        EXPECT_EQ(ResultCodeMessage(kDbFrontEnd, nCode).has_value(), nCode != 21 && nCode != 26) << nCode;
    }
    EXPECT_EQ(kRetry.find_first_not_of(' ', 1), 15u);
}

TEST_F(SessionResultTest, PlanOfStepFive) {
    struct Case {
        const char* szName;
        int nCode;
        bool bUserAbort;
        std::optional<std::string> strMessage;
        bool bAskAgain;
        int nStep;
    };
    const Case cases[] = {
        {"serial, TCP or USB job: code 1, the Again dialog at once", 1, false, std::nullopt, true, STEP_PROGRESS},
        {"ISDN success", 0, false, std::nullopt, true, STEP_RESULT},
        {"ISDN failure with a message", 16, false, "ERROR : Password Incorrect !", true, STEP_PROGRESS},
        {"ISDN failure without a message", 21, false, std::nullopt, true, STEP_PROGRESS},
        {"user abort with a nonzero code: the job again", 24, true, "ERROR : User has aborted database up/download !", false, STEP_PROGRESS},
        {"user abort with code 0: the Again dialog next", 0, true, "ERROR : User has aborted database up/download !", false, STEP_RESULT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        g_nWizardStep.store(STEP_RESULT);
        g_nResultCode.store(c.nCode);
        g_bUserAbort.store(c.bUserAbort);
        const SessionResultPlan plan = BeginSessionResult(kDbFrontEnd);
        EXPECT_EQ(plan.strMessage, c.strMessage);
        EXPECT_EQ(plan.bAskAgain, c.bAskAgain);
        EXPECT_EQ(g_nWizardStep.load(), c.nStep);
        EXPECT_FALSE(g_bUserAbort.load());
    }
}

TEST_F(SessionResultTest, AgainDialog) {
    AgainYes();
    EXPECT_EQ(g_nWizardStep.load(), STEP_SYSTEM_SELECTION);
    AgainNo();
    EXPECT_EQ(g_nWizardStep.load(), STEP_EXIT);

    g_nWizardStep.store(STEP_PROGRESS);
    EXPECT_TRUE(AgainClose());
    EXPECT_EQ(g_nWizardStep.load(), STEP_EXIT);
    EXPECT_FALSE(AgainClose()) << "a close when the step is already 7 does nothing";
}

}  // namespace
