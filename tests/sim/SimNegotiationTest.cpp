// The packet phase byte for byte: password, service, version, block confirmation and service end,
// and the requests the system refuses or leaves unanswered.
#include "tests/sim/SimFixture.h"

namespace {

SimConfig WithPassword(SimConfig config, const char* szPassword) {
    std::array<uint8_t, 4> abPassword{};
    std::copy(szPassword, szPassword + 4, abPassword.begin());
    config.adminPassword = abPassword;
    return config;
}

}  // namespace

TEST_F(SimTest, AWholeNegotiationByteForByte) {
    StartSim(WithPassword(BaseConfig(), "1234"));
    Login();
    Exchange(FramePasswordReq("1234"), kFramePasswordAck);
    Exchange(FrameServiceReq(0x12), FrameServiceAck(0x12));
    Exchange(kFrameVersionReq, FrameVersionInf("QV66P-A1.20"));
    Exchange(FrameDatabaseInf(kTestBase, kTestImageSize), FrameDatabaseRes(kTestBase, kTestImageSize));
    Send(FrameServiceEndInf(0x12, 0));
    ASSERT_TRUE(m_pSim->WaitForEndedSessions(1, kAnswerWait));
    const SimSessionRecord record = EndJob();

    EXPECT_EQ(record.eEnd, SimSessionEnd::ServiceEnd);
    ASSERT_EQ(record.passwordChecks.size(), 1u);
    EXPECT_TRUE(record.passwordChecks[0].bGiven);
    EXPECT_TRUE(record.passwordChecks[0].bAccepted);
    EXPECT_EQ(record.abServicesRequested, std::vector<uint8_t>{0x12});
    EXPECT_EQ(record.abServicesAccepted, std::vector<uint8_t>{0x12});
    EXPECT_EQ(record.nVersionRequests, 1);
    ASSERT_EQ(record.databaseInfs.size(), 1u);
    EXPECT_EQ(record.databaseInfs[0].block, (SimBlock{kTestBase, kTestImageSize}));
    EXPECT_TRUE(record.databaseInfs[0].bAccepted);
    ASSERT_TRUE(record.serviceEnd.has_value());
    EXPECT_EQ(record.serviceEnd->bService, 0x12);
    EXPECT_EQ(record.serviceEnd->bRestartFlag, 0);
    EXPECT_TRUE(record.dataSteps.empty());
    EXPECT_EQ(record.nUnknownFrames, 0);
}

TEST_F(SimTest, ThePasswordCheck) {
    struct Case {
        const char* szName;
        const char* szSystemPassword;  // nullptr: the system has none
        Bytes abRequest;
        bool bAccepted;
    };
    const Case cases[] = {
        {"the right password", "1234", FramePasswordReq("1234"), true},
        {"another password", "1234", FramePasswordReq("1243"), false},
        {"no password where one is set", "1234", kFramePasswordReqNone, false},
        {"no password where none is set", nullptr, kFramePasswordReqNone, true},
        {"a password where none is set", nullptr, FramePasswordReq("9999"), true},
        {"a request of three bytes", nullptr, FramePasswordReq("123"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        StartSim(c.szSystemPassword ? WithPassword(BaseConfig(), c.szSystemPassword) : BaseConfig());
        Login();
        Exchange(c.abRequest, c.bAccepted ? kFramePasswordAck : kFramePasswordNack);
        const SimSessionRecord record = EndJob();
        ASSERT_EQ(record.passwordChecks.size(), 1u);
        EXPECT_EQ(record.passwordChecks[0].bAccepted, c.bAccepted);
        m_pSim.reset();
    }
}

TEST_F(SimTest, RequestsOutOfOrderOrOutOfRangeAreRefused) {
    struct Case {
        const char* szName;
        bool bPasswordFirst;
        uint8_t bService;   // granted first when bPasswordFirst and nonzero
        Bytes abRequest;
        Bytes abAnswer;     // empty: no answer
    };
    const Case cases[] = {
        {"a service before the password", false, 0, FrameServiceReq(0x12), FrameServiceNack(0x12)},
        {"the upgrade service before the password", false, 0, FrameServiceReq(0x11), FrameServiceNack(0x11)},
        {"the version before the password", false, 0, kFrameVersionReq, {}},
        {"a block before a service", true, 0, FrameDatabaseInf(kTestBase, 0x100), {}},
        {"a block below the base address", true, 0x13, FrameDatabaseInf(kTestBase - 1, 0x100), {}},
        {"a block past the image's end", true, 0x13, FrameDatabaseInf(kTestBase, kTestImageSize + 1), {}},
        {"an empty block", true, 0x13, FrameDatabaseInf(kTestBase, 0), {}},
        {"a block whose end wraps round", true, 0x13, FrameDatabaseInf(0xFFFFFF00, 0x200), {}},
        {"a start without a confirmed block", true, 0x13, FrameStartReq(0x13), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        StartSim(BaseConfig());
        Login();
        if (c.bPasswordFirst) {
            Exchange(kFramePasswordReqNone, kFramePasswordAck);
        }
        if (c.bService) {
            Exchange(FrameServiceReq(c.bService), FrameServiceAck(c.bService));
        }
        if (c.abAnswer.empty()) {
            ExpectNoAnswer(c.abRequest);
        } else {
            Exchange(c.abRequest, c.abAnswer);
        }
        const SimSessionRecord record = EndJob();
        EXPECT_TRUE(record.dataSteps.empty());
        for (const SimDatabaseInf& inf : record.databaseInfs) {
            EXPECT_FALSE(inf.bAccepted);
        }
        m_pSim.reset();
    }
}

TEST_F(SimTest, AStartForAnotherServiceThanGrantedGetsNoAnswer) {
    StartSim(BaseConfig());
    Negotiate(0x13);
    Exchange(FrameDatabaseInf(kTestBase, 0x100), FrameDatabaseRes(kTestBase, 0x100));
    ExpectNoAnswer(FrameStartReq(0x12));
    const SimSessionRecord record = EndJob();
    EXPECT_EQ(record.abStartRequests, std::vector<uint8_t>{0x12});
    EXPECT_TRUE(record.dataSteps.empty());
}

TEST_F(SimTest, FramesOfUnknownTypesAndNoiseAreSkipped) {
    StartSim(BaseConfig());
    Login();
    Send(Bytes{'n', 'o', 'i', 's', 'e', 0x03, 0x02, 0x10, 0x77, 0x03});
    Exchange(kFramePasswordReqNone, kFramePasswordAck);
    const SimSessionRecord record = EndJob();
    EXPECT_EQ(record.nUnknownFrames, 1);
    EXPECT_EQ(record.passwordChecks.size(), 1u);
}
