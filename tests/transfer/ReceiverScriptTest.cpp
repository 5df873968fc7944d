// Our receiver against a scripted sender: the exchange byte for byte, recovery after damage, and
// the ways a transfer must fail rather than leave a wrong block behind a success.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/transfer/ScriptedFixture.h"
#include "tests/transfer/ScriptedSender.h"
#include "transfer/ZmodemDefs.h"

namespace {

constexpr uint32_t kOffset = 300;
constexpr uint32_t kSize = 10 * 1024 + 100;
constexpr uint32_t kFileSize = kOffset + kSize + 900;

class ReceiverScriptTest : public ScriptedTest {
protected:
    void SetUp() override {
        ScriptedTest::SetUp();
        MakeDatabaseFile(kOffset, kSize, kFileSize);
        m_block = RandomBytes(kSize, 99);
    }

    int Receive(const SenderFaults& faults, ZmodemResult& result) {
        CScriptedSender sender(m_block, faults);
        sender.Attach(m_link);
        return Run(m_link, TransferDirection::Receive, result);
    }

    // The file as it must be when the whole block came.
    Bytes Expected() const {
        Bytes expected = m_original;
        std::copy(m_block.begin(), m_block.end(), expected.begin() + kOffset);
        return expected;
    }

    // The file outside the block is never touched.
    void ExpectOutsideUntouched() const {
        const Bytes file = ReadWholeFile(m_dbFile);
        ASSERT_EQ(file.size(), m_original.size());
        EXPECT_TRUE(std::equal(file.begin(), file.begin() + kOffset, m_original.begin()));
        EXPECT_TRUE(std::equal(file.begin() + kOffset + kSize, file.end(), m_original.begin() + kOffset + kSize));
    }

    CScriptedLink m_link;
    Bytes m_block;
};

TEST_F(ReceiverScriptTest, WritesTheBlockAndAnswersWithTheExactHeaders) {
    ZmodemResult result;
    EXPECT_EQ(Receive({}, result), 0);
    EXPECT_TRUE(ReadWholeFile(m_dbFile) == Expected());
    EXPECT_EQ(result.dwBytes, kSize);
    EXPECT_EQ(result.nErrors, 0);
    EXPECT_EQ(result.szFileName, m_dbFile.string());

    // ZRINIT (no buffer limit; CANFDX, CANOVIO, CANFC32), ZACK of ZSINIT, ZRPOS 0, the final ZRINIT
    // and ZFIN: nothing else went to the sender.
    const uint8_t abZrinit[4] = {0, 0, 0, 0x23};
    const PeerBytes expected = peer::Cat({peer::HexHeaderBytes(ZRINIT, abZrinit), peer::HexHeader(ZACK, 0),
                                          peer::HexHeader(ZRPOS, 0), peer::HexHeaderBytes(ZRINIT, abZrinit),
                                          peer::HexHeader(ZFIN, 0)});
    EXPECT_TRUE(m_link.Written() == expected);

    // The file takes the ZFILE's time plus eight hours.
    struct stat info {};
    ASSERT_EQ(stat(m_dbFile.c_str(), &info), 0);
    EXPECT_EQ(info.st_mtime, 012345 + 28800);
}

TEST_F(ReceiverScriptTest, BadCrcIsAnsweredWithZrposAtTheLastGoodByte) {
    SenderFaults faults;
    faults.nBadCrcSubPacket = 3;
    ZmodemResult result;
    EXPECT_EQ(Receive(faults, result), 0);
    EXPECT_TRUE(ReadWholeFile(m_dbFile) == Expected());
    EXPECT_TRUE(ShowedStatus("  Bad CRC of Data Sub Packet...3072"));
    const std::vector<PeerFrame> zrpos = m_link.Headers(ZRPOS);
    ASSERT_EQ(zrpos.size(), 2u);
    EXPECT_EQ(zrpos[1].Position(), 3072u);
    EXPECT_EQ(result.nErrors, 1);
}

TEST_F(ReceiverScriptTest, MisplacedZdataIsNotTakenAsData) {
    SenderFaults faults;
    faults.bFirstZdataMisplaced = true;
    ZmodemResult result;
    EXPECT_EQ(Receive(faults, result), 0);
    EXPECT_TRUE(ReadWholeFile(m_dbFile) == Expected());
    EXPECT_TRUE(ShowedStatus(" ZDATA offset error !! Resend ZRPOS with offset : 0"));
    EXPECT_TRUE(ShowedStatus("  Received ZDATA...[1024]"));
    EXPECT_EQ(m_link.Headers(ZRPOS).size(), 2u);
}

TEST_F(ReceiverScriptTest, ElevenBadSubPacketsInARowGiveUp) {
    // Each bad sub-packet goes back to the ZDATA wait; the errors in a row add up there until a good
    // sub-packet comes, so the eleventh ends the transfer instead of looping for ever.
    SenderFaults faults;
    faults.bEveryDataSubPacketBad = true;
    ZmodemResult result;
    EXPECT_EQ(Receive(faults, result), -4);
    EXPECT_EQ(result.nErrors, 11);
    EXPECT_EQ(m_link.Headers(ZRPOS).size(), 11u);  // the first one and ten resends
    EXPECT_TRUE(ReadWholeFile(m_dbFile) == m_original);
}

TEST_F(ReceiverScriptTest, PeerCancelAndAbortEndWithMinusFive) {
    struct Case {
        const char* szName;
        SenderFaults faults;
    };
    SenderFaults cancelInData;
    cancelInData.nCancelAtSubPacket = 4;
    SenderFaults abortHeader;
    abortHeader.bAbortAfterZfile = true;
    for (const Case& c : {Case{"five CAN in the data", cancelInData}, Case{"ZABORT header", abortHeader}}) {
        SCOPED_TRACE(c.szName);
        CScriptedLink link;
        CScriptedSender sender(m_block, c.faults);
        sender.Attach(link);
        ZmodemResult result;
        EXPECT_EQ(Run(link, TransferDirection::Receive, result), -5);
        // Our answer: a ZABORT header and ten CAN.
        ASSERT_FALSE(link.Frames().empty());
        const PeerFrame& last = link.Frames().back();
        EXPECT_EQ(last.kind, PeerFrame::Kind::Cancel);
        EXPECT_EQ(last.nCanCount, 10);
        EXPECT_EQ(link.Headers(ZABORT).size(), 1u);
        ExpectOutsideUntouched();
    }
}

TEST_F(ReceiverScriptTest, DataPastTheBlockFailsWithoutTouchingTheNextBytes) {
    SenderFaults faults;
    faults.nBytesToSend = kSize + 500;
    ZmodemResult result;
    EXPECT_EQ(Receive(faults, result), -11);
    ExpectOutsideUntouched();
    const Bytes file = ReadWholeFile(m_dbFile);
    EXPECT_TRUE(std::equal(m_block.begin(), m_block.end(), file.begin() + kOffset));
    EXPECT_EQ(m_link.Headers(ZABORT).size(), 1u);
}

TEST_F(ReceiverScriptTest, BlockEndingShortAtZeofIsAFailure) {
    SenderFaults faults;
    faults.nBytesToSend = kSize - 100;
    ZmodemResult result;
    EXPECT_EQ(Receive(faults, result), -5);
    EXPECT_TRUE(ShowedStatus("  Bad filesize..."));
    EXPECT_TRUE(m_link.Headers(ZFIN).empty());
    ExpectOutsideUntouched();
}

TEST_F(ReceiverScriptTest, ZfileWithoutNulIsRefusedWithinItsLength) {
    SenderFaults faults;
    faults.bNoNulInFileInfo = true;
    ZmodemResult result;
    EXPECT_EQ(Receive(faults, result), 0);
    EXPECT_TRUE(ShowedStatus("  Wrong header or ZRINIT Timeout[0]:"));
    EXPECT_TRUE(ReadWholeFile(m_dbFile) == Expected());
}

TEST_F(ReceiverScriptTest, ZsinitIsInsistedOn) {
    SenderFaults faults;
    faults.bSkipZsinit = true;
    ZmodemResult result;
    EXPECT_EQ(Receive(faults, result), -4);
    EXPECT_EQ(CountStatus("  Unexpected header in Receive ZSINIT (bType = 4)..."), 11);
    EXPECT_EQ(m_link.Headers(ZRINIT).size(), 11u);  // the first and one after each of ten tries
    EXPECT_TRUE(ReadWholeFile(m_dbFile) == m_original);
}

TEST_F(ReceiverScriptTest, OnlyZeofMayFollowAZcrcw) {
    // sz's recovery: a ZCRCW, then a new ZDATA and more data. The receiver answers the ZCRCW with a
    // ZACK and then waits for ZEOF; the rest of the block never comes, so the transfer fails.
    SenderFaults faults;
    faults.bCrcwThenZdata = true;
    ZmodemResult result;
    EXPECT_EQ(Receive(faults, result), -5);
    EXPECT_TRUE(ShowedStatus("  Unexpected header...(not ZEOF)"));
    ASSERT_EQ(m_link.Headers(ZACK).size(), 2u);
    EXPECT_EQ(m_link.Headers(ZACK)[1].Position(), 1024u);
    ExpectOutsideUntouched();
}

TEST_F(ReceiverScriptTest, LostModemCallEndsAtTheFirstTimeOut) {
    CScriptedLink link;
    link.SetLost(true);
    ZmodemResult result;
    EXPECT_EQ(Run(link, TransferDirection::Receive, result, 0x800), -3);
    EXPECT_TRUE(ShowedStatus("  Disconnected"));
    EXPECT_EQ(CountStatus("  ZRINIT Timeout[0]:"), 1);
}

}  // namespace
