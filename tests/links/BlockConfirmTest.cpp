// The block confirmation against a scripted system: the block's job state and lines, the exchange
// byte for byte with its attempts, Flag1 after the range's last block, and the variation points
// another link sets in its traits.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "links/BlockConfirm.h"
#include "links/DbFileHeader.h"
#include "links/Frames.h"
#include "links/JobState.h"
#include "links/Numbering.h"
#include "links/SerialPackets.h"
#include "links/SystemChecks.h"
#include "platform/ProfileKeys.h"
#include "tests/links/SerialTestSupport.h"

namespace {

const Bytes kStartAck = NegoFrame(TYPE_START_ACK, {SVC_UPLOAD});

class BlockConfirmTest : public SerialLinkFixture {
protected:
    void SetUp() override {
        SerialLinkFixture::SetUp();
        // A TKX-70 file of the whole database: header, then the image.
        CDbFileHeader header(g_strDBFileName.Get());
        ASSERT_TRUE(header.MakeHeader(kDbProductText, "QV66P-A1.20", 0x01000000, 0x80000));
    }

    uint8_t Flag1() {
        CDbFileHeader header(g_strDBFileName.Get());
        uint8_t byFlag1 = 0xFF;
        EXPECT_TRUE(header.ReadFlag1(byFlag1));
        return byFlag1;
    }
};

TEST_F(BlockConfirmTest, TheRangesOneBlockIsConfirmedThenTheRangeIsMarked) {
    m_io.Expect(BuildDatabaseInf(0x01000000, 0x80000), {DatabaseResFrame(0x01000000, 0x80000)});
    m_io.Expect(BuildStartReq(SVC_UPLOAD), {kStartAck});
    bool bMore = false;
    EXPECT_TRUE(SERIAL_ConfirmDbBlock(m_link, bMore));
    EXPECT_TRUE(bMore);
    EXPECT_EQ(m_io.ScriptLeft(), 0u);
    EXPECT_EQ(g_nBlockNumber.load(), 1);
    EXPECT_EQ(m_dwDBSize.load(), 0x80000u);
    EXPECT_EQ(g_dwTotalBytes.load(), 0x80000u);
    EXPECT_EQ(g_dwDBFileOffset.load(), 176u);
    EXPECT_TRUE(LinesInOrder({"-------- Block Number : 1/1 -------", " DB Address = 0x1000000, DB Size = 0x80000",
                              "DB File Offset = 0xB0, DB data Size = 0x80000", ".Send DB start address and size",
                              "Receive DB info ACK", ".Start was requested", " : Ready to start"}));
    EXPECT_EQ(Flag1(), 0);

    // The next call finds the range complete.
    EXPECT_TRUE(SERIAL_ConfirmDbBlock(m_link, bMore));
    EXPECT_FALSE(bMore);
    EXPECT_EQ(Flag1(), kFlag1Whole);
    EXPECT_TRUE(HasLine("----------------- Success to set Flag1 : e0"));
    EXPECT_EQ(m_io.Writes().size(), 2u);
}

TEST_F(BlockConfirmTest, TheRangeRowDecidesFlag1AndTheLookup) {
    struct Case {
        int nRow;
        int nSystemType;
        int nDbSizeType;
        bool bLookupOk;
        uint8_t byFlag1;
    };
    const std::vector<Case> cases = {
        {DBRANGE_LCR, SYS_TKX70, 0, true, kFlag1Lcr},
        {DBRANGE_SPD, SYS_TKX70, 0, true, kFlag1Spd},
        {DBRANGE_SPD, SYS_TKX900EXP, 1, false, 0},  // entry 3 does not exist for TKX-900 Exp
        {7, SYS_TKX70, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.nRow) + " type " + std::to_string(c.nSystemType));
        WriteProfileInt(kProfDBRange, c.nRow);
        WriteProfileInt(kProfSystemType, c.nSystemType);
        WriteProfileInt(kProfDBSizeType, c.nDbSizeType);
        g_nBlockNumber.store(1);  // past the range's one block
        bool bMore = true;
        EXPECT_EQ(SERIAL_ConfirmDbBlock(m_link, bMore), c.bLookupOk);
        if (c.bLookupOk) {
            EXPECT_FALSE(bMore);
            EXPECT_EQ(Flag1() & c.byFlag1, c.byFlag1);
        }
    }
    EXPECT_TRUE(m_io.Writes().empty());
}

TEST_F(BlockConfirmTest, ASetFlag1ThatFailsIsLoggedAndTheStepStillSucceeds) {
    g_strDBFileName.Set(FilePath("missing.usr").string());
    g_nBlockNumber.store(1);
    bool bMore = true;
    EXPECT_TRUE(SERIAL_ConfirmDbBlock(m_link, bMore));
    EXPECT_FALSE(bMore);
    EXPECT_TRUE(HasLine("----------------- Fail to set Flag1 : e0, GetError = 1"));
}

TEST_F(BlockConfirmTest, EachRequestGoesOutThreeTimesAtMost) {
    struct Case {
        const char* szName;
        std::vector<std::pair<Bytes, Bytes>> script;  // write, reply (empty: none)
        bool bOk;
    };
    const Bytes inf = BuildDatabaseInf(0x01000000, 0x80000);
    const Bytes res = DatabaseResFrame(0x01000000, 0x80000);
    const Bytes start = BuildStartReq(SVC_UPLOAD);
    const std::vector<Case> cases = {
        {"DATABASE_RES never comes", {{inf, {}}, {inf, {}}, {inf, {}}}, false},
        {"DATABASE_RES on the third", {{inf, {}}, {inf, {}}, {inf, res}, {start, kStartAck}}, true},
        // A reply resets the counter: START_REQ gets three tries of its own.
        {"START_ACK never comes", {{inf, res}, {start, {}}, {start, {}}, {start, {}}}, false},
        // A DATABASE_RES of 12 bytes is too short to count.
        {"short DATABASE_RES", {{inf, NegoFrame(TYPE_DATABASE_RES, Bytes(7, 0))}, {inf, res}, {start, kStartAck}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        CScriptedSerialIo io;
        CSerialLink link(io, kTestAccessWord);
        g_abRecvBuffer.Clear();
        g_nBlockNumber.store(0);
        for (const auto& [write, reply] : c.script) {
            io.Expect(write, reply.empty() ? std::vector<Bytes>{} : std::vector<Bytes>{reply});
        }
        bool bMore = false;
        EXPECT_EQ(SERIAL_ConfirmDbBlock(link, bMore), c.bOk);
        EXPECT_EQ(io.ScriptLeft(), 0u);
        EXPECT_TRUE(io.Unscripted().empty());
    }
}

TEST_F(BlockConfirmTest, ADroppedModemCallEndsTheExchange) {
    WriteProfileInt(kProfConnectionType, CONN_MODEM);
    g_bCallConnected.store(false);
    bool bMore = false;
    EXPECT_FALSE(SERIAL_ConfirmDbBlock(m_link, bMore));
    EXPECT_TRUE(m_io.Writes().empty());
}

TEST_F(BlockConfirmTest, AnotherLinksTraitsChangeItsLinesAndBufferHandling) {
    CTcpLikeTestLink link(m_link);
    g_abSendBuffer.Append(Bytes{0x55}.data(), 1);
    g_abRecvBuffer.Append(Bytes{0x66, 0x67}.data(), 2);
    m_io.Expect(BuildDatabaseInf(0x01000000, 0x80000), {DatabaseResFrame(0x01000000, 0x80000)});
    m_io.Expect(BuildStartReq(SVC_UPLOAD), {kStartAck});
    bool bMore = false;
    EXPECT_TRUE(ConfirmDbBlock(link, bMore));
    EXPECT_TRUE(LinesInOrder({"Max Block Number : 1", "-------- Block Number : 1/1 -------",
                              "DB Address = 0x1000000, DB Size = 0x80000"}));

    link.m_bLost = true;
    g_nBlockNumber.store(0);
    EXPECT_FALSE(ConfirmDbBlock(link, bMore));
    EXPECT_EQ(Lines().back(), "Socket was closed");
}

}  // namespace
