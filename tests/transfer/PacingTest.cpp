// The sender's pacing choice and its adaptation, and the fast-path choice, as tables.
#include <gtest/gtest.h>

#include "links/Numbering.h"
#include "transfer/FastPathChoice.h"
#include "transfer/SenderPacing.h"

namespace {

// The database tool's System Type as the model the pacing and the fast-path choice look at.
std::optional<Model> DbModel(int nSystemType) { return ModelOfSystemType(SystemNumbering::Database, nSystemType); }

// The upgrade tool's tables, by model: its own rows differ from the database tool's in most cells.
TEST(PacingTest, TheUpgradeToolsChoiceByModelLinkAndBaudRate) {
    struct Case {
        const char* szName;
        Model model;
        uint16_t wLink;
        int nProfileBaudIndex;
        int nBaudRate;
        int nDelay;
        int nQ;
        int nLength;
        bool bTrace;
    };
    const Case cases[] = {
        {"TKX-900 serial 57600", Model::TKX900, LINK_SERIAL, 6, 57600, 1, 25, 1024, false},
        {"TKX-900 Exp LAN", Model::TKX900Exp, LINK_LAN, 6, 57600, 40, 10000, 128, true},
        {"TKX-900 Exp modem", Model::TKX900Exp, LINK_MODEM, 6, 57600, 10, 4, 512, false},
        {"TKX-500 serial 57600", Model::TKX500, LINK_SERIAL, 6, 57600, 30, 200, 256, true},
        {"TKX-500 serial 38400", Model::TKX500, LINK_SERIAL, 5, 38400, 40, 100, 256, true},
        {"TKX-500 USB", Model::TKX500, LINK_USB, 6, 57600, 40, 100, 256, true},
        {"TKX-70 LAN", Model::TKX70, LINK_LAN, 6, 57600, 60, 100000, 1024, true},
        {"TKX-70 modem", Model::TKX70, LINK_MODEM, 6, 57600, 10, 70, 512, false},
        {"OPAL KORU other link", Model::OpalKoru, 0x300, 6, 57600, 1, 100, 256, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        const SenderPacing pacing =
            ChooseSenderPacing(kUpgradeSenderTraits, c.model, c.wLink, c.nProfileBaudIndex, c.nBaudRate);
        EXPECT_EQ(pacing.nPacketDelay, c.nDelay);
        EXPECT_EQ(pacing.nCountOfSendingZCRCQ, c.nQ);
        EXPECT_EQ(pacing.nSubPacketLength, c.nLength);
        EXPECT_EQ(pacing.bTraceChoice, c.bTrace);
    }
    // After a slow-down the modem link's Q rises again to at most 70 for the other models.
    SenderPacing modem = ChooseSenderPacing(kUpgradeSenderTraits, Model::TKX70, LINK_MODEM, 6, 57600);
    ASSERT_TRUE(SlowDown(modem));
    EXPECT_EQ(modem.nCountOfSendingZCRCQ, 35);
    for (int i = 0; i < 50; ++i) {
        SpeedUp(modem);
    }
    EXPECT_EQ(modem.nCountOfSendingZCRCQ, 70);
    // On LAN the TKX-900 Exp adapts within D 1..25 and Q 5..150.
    SenderPacing lan = ChooseSenderPacing(kUpgradeSenderTraits, Model::TKX900Exp, LINK_LAN, 6, 57600);
    ASSERT_TRUE(SlowDown(lan));
    EXPECT_EQ(lan.nPacketDelay, 25);
    EXPECT_EQ(lan.nCountOfSendingZCRCQ, 150);
}


TEST(PacingTest, ChoiceByModelLinkAndBaudRate) {
    struct Case {
        const char* szName;
        int nSystemType;
        uint16_t wLink;
        int nProfileBaudIndex;
        int nBaudRate;
        int nDelay;
        int nQ;
        int nLength;
        bool bTrace;
    };
    const Case cases[] = {
        {"TKX-900 serial 57600", SYS_TKX900, LINK_SERIAL, 6, 57600, 0, 25, 1024, false},
        {"TKX-900 serial 9600", SYS_TKX900, LINK_SERIAL, 3, 9600, 0, 25, 256, false},
        {"TKX-900 LAN", SYS_TKX900, LINK_LAN, 6, 57600, 1, 100, 128, false},
        {"TKX-900 modem", SYS_TKX900, LINK_MODEM, 6, 57600, 10, 4, 512, false},
        {"TKX-900 USB 57600", SYS_TKX900, LINK_USB, 6, 57600, 0, 100, 1024, false},
        {"TKX-900 Exp serial by baud", SYS_TKX900EXP, LINK_SERIAL, 5, 19200, 40, 100, 1024, true},
        {"TKX-900 Exp LAN", SYS_TKX900EXP, LINK_LAN, 6, 57600, 60, 100000, 128, false},
        {"TKX-900 Exp modem", SYS_TKX900EXP, LINK_MODEM, 6, 57600, 10, 50, 512, false},
        {"TKX-500 serial BaudRate 0", SYS_TKX500, LINK_SERIAL, 0, 1200, 0, 1600, 32, true},
        {"TKX-500 serial 57600", SYS_TKX500, LINK_SERIAL, 6, 57600, 40, 100, 256, true},
        {"TKX-500 serial unknown index", SYS_TKX500, LINK_SERIAL, 9, 57600, 0, 400, 128, true},
        {"TKX-500 LAN", SYS_TKX500, LINK_LAN, 6, 57600, 60, 100000, 1024, false},
        {"TKX-70 USB", SYS_TKX70, LINK_USB, 6, 57600, 40, 100, 256, true},
        {"OPAL KORU other link", SYS_OPALKORU, 0x300, 6, 57600, 0, 100, 256, false},
        {"System Type out of range", 9, LINK_SERIAL, 4, 19200, 0, 200, 128, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        const SenderPacing pacing =
            ChooseSenderPacing(kDbToolSenderTraits, DbModel(c.nSystemType), c.wLink, c.nProfileBaudIndex, c.nBaudRate);
        EXPECT_EQ(pacing.nPacketDelay, c.nDelay);
        EXPECT_EQ(pacing.nCountOfSendingZCRCQ, c.nQ);
        EXPECT_EQ(pacing.nSubPacketLength, c.nLength);
        EXPECT_EQ(pacing.bTraceChoice, c.bTrace);
    }
}

TEST(PacingTest, AdaptationOnModemAndLan) {
    // A modem transfer whose receiver answers every ZCRCQ: D falls by 5 to 5 and stays; Q rises by
    // one per ZACK up to the ceiling.
    SenderPacing modem = ChooseSenderPacing(kDbToolSenderTraits, DbModel(SYS_TKX500), LINK_MODEM, 6, 57600);
    ASSERT_TRUE(modem.bAdapts);
    for (int n = 0; n < 60; ++n) {
        SpeedUp(modem);
    }
    EXPECT_EQ(modem.nPacketDelay, 5);
    EXPECT_EQ(modem.nCountOfSendingZCRCQ, 50);

    // TKX-900 on the modem with Q 4 takes a ZRPOS: Q 2, D up by 5.
    SenderPacing tkx900 = ChooseSenderPacing(kDbToolSenderTraits, DbModel(SYS_TKX900), LINK_MODEM, 6, 57600);
    SlowDown(tkx900);
    EXPECT_EQ(tkx900.nCountOfSendingZCRCQ, 2);
    EXPECT_EQ(tkx900.nPacketDelay, 15);

    // TKX-900 Exp over a modem starts at Q 50; its first adaptation brings Q under its ceiling 4.
    SenderPacing exp = ChooseSenderPacing(kDbToolSenderTraits, DbModel(SYS_TKX900EXP), LINK_MODEM, 6, 57600);
    SlowDown(exp);
    EXPECT_EQ(exp.nCountOfSendingZCRCQ, 4);

    // TKX-900 Exp on LAN: D 60, Q 100000; the first adaptation clamps them to 25 and 150.
    SenderPacing lan = ChooseSenderPacing(kDbToolSenderTraits, DbModel(SYS_TKX900EXP), LINK_LAN, 6, 57600);
    ASSERT_TRUE(lan.bAdapts);
    SlowDown(lan);
    EXPECT_EQ(lan.nPacketDelay, 25);
    EXPECT_EQ(lan.nCountOfSendingZCRCQ, 150);

    // Serial, and LAN for other models, never adapt.
    SenderPacing serial = ChooseSenderPacing(kDbToolSenderTraits, DbModel(SYS_TKX900), LINK_SERIAL, 6, 57600);
    EXPECT_FALSE(SlowDown(serial));
    EXPECT_EQ(serial.nCountOfSendingZCRCQ, 25);
    SenderPacing lan500 = ChooseSenderPacing(kDbToolSenderTraits, DbModel(SYS_TKX500), LINK_LAN, 6, 57600);
    EXPECT_FALSE(SpeedUp(lan500));
}

TEST(FastPathTest, ChoiceByLinkModelAndVersion) {
    struct Case {
        uint16_t wLink;
        int nSystemType;
        const char* szVersion;
        bool bFast;
    };
    const Case cases[] = {
        {LINK_LAN, SYS_TKX500, "V1.00 B0001", false}, {LINK_LAN, SYS_TKX500, "V1.00 30001", true},
        {LINK_LAN, SYS_TKX500, "V1.00 A", false},     {LINK_USB, SYS_TKX80, "V1.00 1", true},
        {LINK_SERIAL, SYS_TKX80, "V1.00 3", false},   {LINK_MODEM, SYS_TKX70, "", false},
        {LINK_USB, SYS_TKX900, "V1.00 2", false},     {LINK_LAN, 7, "V1.00 3", false},
        {LINK_LAN, SYS_TKX900, "V1.00", true},  // ends before index 6
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsFastPathTaken(c.wLink, DbModel(c.nSystemType), c.szVersion), c.bFast)
            << std::hex << c.wLink << " " << c.nSystemType << " '" << c.szVersion << "'";
    }
}

}  // namespace
