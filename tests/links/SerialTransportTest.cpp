// The serial transport: the write dump and its masks, the two readers with their waits, the prompt
// wait and the access step, against a scripted port under a ManualClock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "links/Frames.h"
#include "links/JobState.h"
#include "links/Numbering.h"
#include "links/SerialTransport.h"
#include "platform/ProfileKeys.h"
#include "tests/links/SerialTestSupport.h"
#include "tests/support/TextFiles.h"

namespace {

const Bytes kEnter = {0x0D};
const Bytes kAccessWordWrite = Concat({BytesOf(kTestAccessWord), kEnter});
const Bytes kNegoStart = NegoFrame(TYPE_NEGO_START);
const Bytes kPasswordAck = NegoFrame(TYPE_PASSWORD_ACK);

class SerialTransportTest : public SerialLinkFixture {
protected:
    int ReadPacket(Bytes& frame) {
        uint8_t abFrame[kPacketBufferSize];
        const int nLength = SERIAL_ReadPacket(m_link, abFrame, kPacketBufferSize);
        frame.assign(abFrame, abFrame + std::max(nLength, 0));
        return nLength;
    }

    int CountLines(const std::string& strLine) const {
        const std::vector<std::string> lines = Lines();
        return static_cast<int>(std::count(lines.begin(), lines.end(), strLine));
    }
};

TEST_F(SerialTransportTest, WriteDataDumpsTheFrameAndEmptiesTheBuffer) {
    m_io.Expect(BuildVersionReq());
    ASSERT_TRUE(AppendSendBuffer(BuildVersionReq()));
    EXPECT_TRUE(SERIAL_WriteData(m_link));
    EXPECT_EQ(g_abSendBuffer.Count(), 0);
    EXPECT_TRUE(HasLine("WriteData[4]: 02 10 14 03"));
}

TEST_F(SerialTransportTest, WriteDataLeavesTheAccessWordAndThePasswordOut) {
    m_io.Expect(kAccessWordWrite);
    m_io.Expect(BuildPasswordReq(kTestPassword));
    ASSERT_TRUE(SERIAL_SendAccessWord(m_link));
    ASSERT_TRUE(AppendSendBuffer(BuildPasswordReq(kTestPassword)));
    ASSERT_TRUE(SERIAL_WriteData(m_link));
    EXPECT_TRUE(HasLine("WriteData[7]: 0d"));
    EXPECT_TRUE(HasLine("WriteData[9]: 02 10 18 04 03"));
    // The fixture checks that neither secret reached a line or the trace.
}

TEST_F(SerialTransportTest, AFailedWriteIsNotSentAgainWithTheNextOne) {
    m_io.FailWrites(1);
    ASSERT_TRUE(AppendSendBuffer(BuildVersionReq()));
    EXPECT_FALSE(SERIAL_WriteData(m_link));
    EXPECT_EQ(g_abSendBuffer.Count(), 0);

    m_io.Expect(kEnter);
    EXPECT_TRUE(SERIAL_SendEnter(m_link));
    ASSERT_EQ(m_io.Writes().size(), 1u);
    EXPECT_EQ(HexOf(m_io.Writes()[0]), "0d");
}

TEST_F(SerialTransportTest, TwoFramesInOneReadAreHandedOutOneByOne) {
    m_io.Arrive(Concat({kNegoStart, kPasswordAck}));
    Bytes frame;
    EXPECT_EQ(ReadPacket(frame), 4);
    EXPECT_EQ(HexOf(frame), HexOf(kNegoStart));
    EXPECT_EQ(m_io.Reads(), 1);

    // The second frame was pending: no port read, no wait.
    EXPECT_EQ(ReadPacket(frame), 4);
    EXPECT_EQ(HexOf(frame), HexOf(kPasswordAck));
    EXPECT_EQ(m_io.Reads(), 1);
    EXPECT_EQ(ElapsedMs(), 0);
}

TEST_F(SerialTransportTest, NoiseInFrontOfAFrameNeverReachesTheCaller) {
    struct Case {
        const char* szName;
        Bytes noise;
    };
    const std::vector<Case> cases = {
        {"bytes before the STX", {0x41, 0x0D, 0x0A, 0xFF}},
        {"a stray STX of a class that never completes", {STX, 0x55, 0x66}},
        {"a stray STX whose end byte is not ETX", {STX, CLASS_NEGO, TYPE_PASSWORD_ACK, 0x44}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        g_abRecvBuffer.Clear();
        m_io.Arrive(Concat({c.noise, kPasswordAck}));
        Bytes frame;
        EXPECT_EQ(ReadPacket(frame), 4);
        EXPECT_EQ(HexOf(frame), HexOf(kPasswordAck));
        EXPECT_EQ(g_abRecvBuffer.Count(), 0);
    }
}

TEST_F(SerialTransportTest, AFrameSplitIntoSingleBytesIsAssembled) {
    const Bytes version = VersionInfFrame("6\x03" "6");  // an ETX inside the text
    for (const uint8_t by : version) {
        m_io.Arrive({by});
    }
    Bytes frame;
    EXPECT_EQ(ReadPacket(frame), static_cast<int>(version.size()));
    EXPECT_EQ(HexOf(frame), HexOf(version));
    // One ".  " wait after each piece but the last.
    EXPECT_EQ(CountLines(".  "), static_cast<int>(version.size()) - 1);
}

TEST_F(SerialTransportTest, ASilentPortGivesUpAfterTenWaits) {
    Bytes frame;
    EXPECT_EQ(ReadPacket(frame), -1);
    EXPECT_EQ(ElapsedMs(), 5000);
    EXPECT_EQ(CountLines("."), 10);
}

TEST_F(SerialTransportTest, AFrameThatNeverCompletesGivesUpAfterTenMoreWaits) {
    // Bytes keep coming, but never a whole frame: ten waits for bytes are not used up, ten for a frame are.
    m_io.Arrive({STX, CLASS_NEGO, TYPE_VERSION_INF, 40});
    for (int i = 0; i < 10; ++i) {
        m_io.Arrive({'x'});
    }
    Bytes frame;
    EXPECT_EQ(ReadPacket(frame), -1);
    EXPECT_EQ(CountLines(".  "), 10);
    EXPECT_EQ(CountLines("."), 0);
    EXPECT_EQ(ElapsedMs(), 5000);
}

TEST_F(SerialTransportTest, AnEchoedAccessWordIsLeftOutOfTheReadDump) {
    // The echo arrives split over two reads, in front of NEGO_START.
    m_io.Arrive(BytesOf("qwe"));
    m_io.Arrive(Concat({BytesOf("rty\r"), kNegoStart}));
    Bytes frame;
    EXPECT_EQ(ReadPacket(frame), 4);
    const std::vector<std::string> trace = TraceLineTexts(TraceText());
    EXPECT_TRUE(ContainsLine(trace, "ReadData[3]:"));
    EXPECT_TRUE(ContainsLine(trace, "ReadData[8]: 0d 02 10 10 03"));
}

TEST(AccessWordMaskTest, MarksTheWordWhereverItStands) {
    struct Case {
        const char* szName;
        std::vector<std::string> pieces;
        std::string strMarks;  // '*' masked, '.' shown, pieces joined
    };
    const std::vector<Case> cases = {
        {"whole word", {"xqwertyx"}, ".******."},
        {"word split in three", {"qw", "er", "ty"}, "******"},
        {"no word", {"quiet"}, "....."},
        {"a begun word at a piece's end", {"abq"}, "..*"},
        {"a begun word that does not go on", {"abq", "x"}, "..*."},
        {"overlapping start", {"qqwerty"}, ".******"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        CAccessWordMask mask("qwerty");
        std::string strMarks;
        for (const std::string& strPiece : c.pieces) {
            const Bytes piece = BytesOf(strPiece);
            for (const bool bMasked : mask.MaskPiece(piece.data(), static_cast<int>(piece.size()))) {
                strMarks += bMasked ? '*' : '.';
            }
        }
        EXPECT_EQ(strMarks, c.strMarks);
    }
}

TEST_F(SerialTransportTest, ThePromptIsFoundSplitAndInterleavedButNotOutOfOrder) {
    struct Case {
        const char* szName;
        std::vector<std::string> pieces;
        bool bFound;
    };
    const std::vector<Case> cases = {
        {"whole", {"\r\nPASSWORD: "}, true},
        {"split over two reads", {"PASS", "WORD: "}, true},
        {"other characters between", {"xPxAxSxSxWxOxRxDx:x x"}, true},
        {"out of order", {"PASSWROD: "}, false},
        {"nothing", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        g_ReceiveQueue.Clear();
        for (const std::string& strPiece : c.pieces) {
            m_io.Arrive(BytesOf(strPiece));
        }
        EXPECT_EQ(SERIAL_WaitPrompt(m_link), c.bFound);
    }
}

TEST_F(SerialTransportTest, APromptWaitWithoutAnswerTakesSevenPasses) {
    EXPECT_FALSE(SERIAL_WaitPrompt(m_link));
    EXPECT_EQ(ElapsedMs(), 3500);
    EXPECT_EQ(CountLines(". "), 3);
}

TEST_F(SerialTransportTest, APromptBehindALongBannerIsFound) {
    // 1000 banner bytes and the prompt arrive in one read: the prompt wait takes 256 bytes per
    // pass, so the prompt is in the queue's later bytes.
    m_io.Arrive(Concat({Bytes(1000, '#'), BytesOf("PASSWORD: ")}));
    EXPECT_TRUE(SERIAL_WaitPrompt(m_link));
}

TEST_F(SerialTransportTest, AccessOnTheSerialLinkClearsInputAndSendsEnterThenTheWord) {
    m_io.Arrive(BytesOf("stale"));
    m_io.Expect(kEnter, {BytesOf("\r\nPASSWORD: ")});
    m_io.Expect(kAccessWordWrite);
    EXPECT_TRUE(SERIAL_AccessSystem(m_link));
    EXPECT_EQ(m_io.Purges(), 1);
    EXPECT_EQ(m_io.ScriptLeft(), 0u);
    EXPECT_TRUE(m_io.Unscripted().empty());
    EXPECT_TRUE(LinesInOrder({"..ENTER was send", "..strings were received", "..access word and ENTER were sent"}));
}

TEST_F(SerialTransportTest, ASystemThatNeverPromptsGetsThreeEntersAndThreeWaits) {
    EXPECT_FALSE(SERIAL_AccessSystem(m_link));
    EXPECT_EQ(m_io.Writes(), std::vector<Bytes>(3, kEnter));
    EXPECT_EQ(CountLines("..ENTER was send"), 3);
    EXPECT_TRUE(HasLine(" : Fail to receive characters"));
    EXPECT_EQ(ElapsedMs(), 1000 + 3 * 3500);
}

TEST_F(SerialTransportTest, APortThatKeepsFailingEndsAfterThreeEnters) {
    m_io.FailWrites(1000);
    EXPECT_FALSE(SERIAL_AccessSystem(m_link));
    EXPECT_EQ(m_io.FailedWrites(), 3);
    EXPECT_TRUE(HasLine("..sending ENTER fail"));
    EXPECT_EQ(g_abSendBuffer.Count(), 0);
}

TEST_F(SerialTransportTest, AFailedWordWriteFailsTheStep) {
    m_io.Expect(kEnter, {BytesOf("PASSWORD: ")});
    m_io.FailWritesOf(kAccessWordWrite);
    EXPECT_FALSE(SERIAL_AccessSystem(m_link));
    EXPECT_TRUE(HasLine("..sending password fail"));
    EXPECT_EQ(m_io.FailedWrites(), 1);
}

TEST_F(SerialTransportTest, OnTheModemLinkEnterComesOnlyAfterAFailedPromptWait) {
    WriteProfileInt(kProfConnectionType, CONN_MODEM);
    m_io.Expect(kEnter, {BytesOf("PASSWORD: ")});
    m_io.Expect(kAccessWordWrite);
    EXPECT_TRUE(SERIAL_AccessSystem(m_link));
    EXPECT_EQ(m_io.Purges(), 0);
    // One silent prompt wait before the Enter.
    EXPECT_EQ(ElapsedMs(), 1000 + 3500 + 500);
}

TEST_F(SerialTransportTest, ADroppedModemCallEndsTheAccessStep) {
    WriteProfileInt(kProfConnectionType, CONN_MODEM);
    g_bCallConnected.store(false);
    EXPECT_TRUE(SERIAL_IsLinkLost());
    EXPECT_FALSE(SERIAL_AccessSystem(m_link));
    EXPECT_TRUE(m_io.Writes().empty());

    WriteProfileInt(kProfConnectionType, CONN_SERIAL);
    EXPECT_FALSE(SERIAL_IsLinkLost());
}

TEST_F(SerialTransportTest, AnEchoingSystemDoesNotLeakTheWordIntoTheTrace) {
    m_io.SetEcho(true);
    m_io.Expect(kEnter, {BytesOf("PASSWORD: ")});
    m_io.Expect(kAccessWordWrite, {kNegoStart});
    ASSERT_TRUE(SERIAL_AccessSystem(m_link));
    Bytes frame;
    EXPECT_EQ(ReadPacket(frame), 4);
    EXPECT_EQ(HexOf(frame), HexOf(kNegoStart));
    // The fixture checks the trace and the status lines for the word.
}

}  // namespace
