// The text phase on the serial line: Enter, the "PASSWORD: " prompt, the access word, NEGO_START;
// what the record says about the word; and the line between two jobs.
#include "tests/sim/SimFixture.h"

TEST_F(SimTest, EnterGetsThePromptAndTheAccessWordGetsNegoStart) {
    StartSim(BaseConfig());
    Login();
    const SimSessionRecord record = EndJob();
    EXPECT_EQ(record.nPromptsShown, 1);
    EXPECT_EQ(record.nAccessWordAnswers, 1);
    EXPECT_TRUE(record.bAccessWordOk);
    EXPECT_TRUE(record.bNegoStartSent);
    EXPECT_FALSE(record.bAccessWordElsewhere);
    EXPECT_EQ(record.eEnd, SimSessionEnd::LineClosedByPc);
}

TEST_F(SimTest, AWrongAccessWordGetsNoNegoStartAndEnterAsksAgain) {
    struct Case {
        const char* szName;
        std::string strAnswer;
    };
    const Case cases[] = {
        {"another word", "qwertz"},
        {"the word with one letter more", std::string(kTestAccessWord) + "y"},
        {"the word in capitals", "QWERTY"},
        {"a very long line", std::string(200, 'q')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        StartSim(BaseConfig());
        Exchange({0x0D}, BytesOf("PASSWORD: "));
        ExpectNoAnswer(BytesOf(c.strAnswer + "\r"));
        // Back at the start: Enter shows the prompt again, and the right word is taken.
        Login();
        const SimSessionRecord record = EndJob();
        EXPECT_EQ(record.nAccessWordAnswers, 2);
        EXPECT_EQ(record.nPromptsShown, 2);
        m_pSim.reset();
    }
}

TEST_F(SimTest, AnEmptyAnswerShowsThePromptAgain) {
    StartSim(BaseConfig());
    Exchange({0x0D}, BytesOf("PASSWORD: "));
    Exchange({0x0D}, BytesOf("PASSWORD: "));
    Exchange(BytesOf(std::string(kTestAccessWord) + "\r"), kFrameNegoStart);
    const SimSessionRecord record = EndJob();
    EXPECT_EQ(record.nAccessWordAnswers, 1);
    EXPECT_TRUE(record.bAccessWordOk);
}

TEST_F(SimTest, TheRecordTellsWhenTheAccessWordCameOutsideTheAnswer) {
    const Bytes abWord = BytesOf(kTestAccessWord);
    struct Case {
        const char* szName;
        bool bBeforeEnter;  // else after NEGO_START, in the packet phase
    };
    for (const Case& c : {Case{"before Enter", true}, Case{"among the frames", false}}) {
        SCOPED_TRACE(c.szName);
        StartSim(BaseConfig());
        if (c.bBeforeEnter) {
            Send(abWord);
            WaitAllRead();
        }
        Login();
        if (!c.bBeforeEnter) {
            Send(abWord);
            WaitAllRead();
        }
        const SimSessionRecord record = EndJob();
        EXPECT_TRUE(record.bAccessWordOk);
        EXPECT_TRUE(record.bAccessWordElsewhere);
        m_pSim.reset();
    }
}

TEST_F(SimTest, EachJobOnTheLineIsRecordedAndFindsNoStaleBytes) {
    StartSim(BaseConfig());
    Login();
    // The PC goes away without reading the answer: it must not wait in the pty for the next job.
    Send(kFramePasswordReqNone);
    WaitAllRead();
    EndJob();
    OpenPort();
    EXPECT_EQ(Printable(m_port.ReadFor(kQuietWait)), "");
    Login();
    EndJob();
    const std::vector<SimSessionRecord> ended = m_pSim->EndedSessions();
    ASSERT_EQ(ended.size(), 2u);
    EXPECT_EQ(ended[0].passwordChecks.size(), 1u);
    EXPECT_TRUE(ended[1].passwordChecks.empty());
    EXPECT_TRUE(ended[1].bAccessWordOk);
}

TEST_F(SimTest, AJobIsRecordedOnlyOnceThePcSendsSomething) {
    StartSim(BaseConfig());
    m_port.Close();
    OpenPort();
    Login();
    EndJob();
    EXPECT_EQ(m_pSim->EndedSessions().size(), 1u);
}
