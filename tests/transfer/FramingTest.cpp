// The framing engine as tables: CRCs, escaping, header and sub-packet bytes, and what the readers
// make of what a peer may send.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/Clock.h"
#include "tests/support/HeadlessFrontEnd.h"
#include "tests/transfer/ScriptedPeer.h"
#include "transfer/Crc.h"
#include "transfer/ZmodemSession.h"
#include "transfer/ZmodemText.h"

namespace {

const PeerBytes kCheck = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};

// 200 bytes of every kind: printable, control characters, ZDLE, XON/XOFF, with and without bit 7.
PeerBytes RandomPeerBytes() {
    PeerBytes bytes;
    for (int n = 0; n < 200; ++n) {
        bytes.push_back(static_cast<uint8_t>(n * 37 + 11));
    }
    return bytes;
}

// A sub-packet of 0x7F, 0xFF and CR sent with the ZRUB escapes and an XON in its midst.
PeerBytes RubSubPacket() {
    PeerBytes packet = peer::SubPacket({0x7F, 0xFF, 0x0D}, 'k');
    packet.erase(packet.begin(), packet.begin() + 2);
    packet.insert(packet.begin(), {0x18, 'l', 0x18, 'm', 0x11});
    return packet;
}

TEST(CrcTest, TablesAndCheckValues) {
    // The standard tables' first entries and the catalogue check values of "123456789".
    EXPECT_EQ(g_awCrc16Table[1], 0x1021);
    EXPECT_EQ(g_awCrc16Table[255], 0x1EF0);
    EXPECT_EQ(g_adwCrc32Table[1], 0x77073096u);
    EXPECT_EQ(g_adwCrc32Table[255], 0x2D02EF8Du);
    EXPECT_EQ(Crc16Of(kCheck.data(), kCheck.size()), 0x31C3);
    EXPECT_EQ(~Crc32Update(kCheck.data(), kCheck.size()), 0xCBF43926u);
    // The table code agrees with the bit-by-bit reading of the test peer.
    const PeerBytes random = {0x00, 0xFF, 0x18, 0x7F, 0x80, 0x11, 0x13, 0x8D, 0x42};
    EXPECT_EQ(Crc16Of(random.data(), random.size()), peer::Crc16(random));
    EXPECT_EQ(~Crc32Update(random.data(), random.size()), peer::Crc32(random));
    // Data followed by its sent CRC-32 (inverted, least significant byte first) leaves the residue;
    // data followed by its CRC-16 (high byte first) leaves 0.
    PeerBytes withCrc = random;
    const uint32_t dwCrc = peer::Crc32(random);
    for (int n = 0; n < 4; ++n) {
        withCrc.push_back(static_cast<uint8_t>(dwCrc >> (8 * n)));
    }
    EXPECT_EQ(Crc32Update(withCrc.data(), withCrc.size()), kCrc32Residue);
    PeerBytes withCrc16 = random;
    const uint16_t wCrc = peer::Crc16(random);
    withCrc16.push_back(static_cast<uint8_t>(wCrc >> 8));
    withCrc16.push_back(static_cast<uint8_t>(wCrc));
    EXPECT_EQ(Crc16Of(withCrc16.data(), withCrc16.size()), 0);
}

TEST(CrcTest, EightBytesAStepGiveTheSameCrc32) {
    // Every length around the eight-byte steps, from every alignment, against the bit-by-bit peer.
    PeerBytes bytes(64 + 8);
    for (size_t n = 0; n < bytes.size(); ++n) {
        bytes[n] = static_cast<uint8_t>(n * 73 + 5);
    }
    for (size_t nStart = 0; nStart < 8; ++nStart) {
        for (size_t nCount = 0; nCount <= 64; ++nCount) {
            const PeerBytes run(bytes.begin() + static_cast<long>(nStart),
                                bytes.begin() + static_cast<long>(nStart + nCount));
            EXPECT_EQ(~Crc32Update(bytes.data() + nStart, nCount), peer::Crc32(run))
                << "from " << nStart << ", " << nCount << " bytes";
        }
    }
}

class FramingTest : public ::testing::Test {
protected:
    void SetUp() override { SetClock(&m_clock); }
    void TearDown() override { SetClock(nullptr); }

    const PeerBytes& Sent() const { return m_link.Written(); }
    PeerBytes Escaped(std::initializer_list<uint8_t> bytes) {
        m_session.FlushTxBuffer(false);
        for (uint8_t byte : bytes) {
            m_session.PutEscapedByte(byte);
        }
        PeerBytes out;
        m_link.SetScript(nullptr);
        const size_t nBefore = m_link.Written().size();
        m_session.FlushTxBuffer(true);
        out.assign(m_link.Written().begin() + static_cast<long>(nBefore), m_link.Written().end());
        return out;
    }

    ManualClock m_clock{true};
    CHeadlessFrontEnd m_frontEnd;
    CScriptedLink m_link;
    CZmodemSession m_session{m_link, 0x200, CZmodemSession::kModeSend, "/data/jobs/db.usr"};
};

TEST_F(FramingTest, EscapingRules) {
    struct Case {
        const char* szName;
        bool bEscapeCtl;
        std::initializer_list<uint8_t> input;
        PeerBytes expected;
    };
    const Case cases[] = {
        {"printable and high bytes go as they are", false, {'A', 0x20, 0x7F, 0xFF, 0xC0}, {'A', 0x20, 0x7F, 0xFF, 0xC0}},
        {"ZDLE, DLE, XON, XOFF and their 0x80 forms always", false, {0x18, 0x10, 0x11, 0x13, 0x90, 0x91, 0x93},
         {0x18, 0x58, 0x18, 0x50, 0x18, 0x51, 0x18, 0x53, 0x18, 0xD0, 0x18, 0xD1, 0x18, 0xD3}},
        {"0x98 and 0x8D plain without control escaping", false, {0x98, 0x8D, 0x0D, 0x00}, {0x98, 0x8D, 0x0D, 0x00}},
        {"CR after '@' (or 0xC0) escaped", false, {'@', 0x0D, 0xC0, 0x8D}, {'@', 0x18, 0x4D, 0xC0, 0x18, 0xCD}},
        {"CR at the start is plain", false, {0x0D}, {0x0D}},
        {"every control character with control escaping", true, {0x00, 0x0D, 0x8D, 0x98, 0x01},
         {0x18, 0x40, 0x18, 0x4D, 0x18, 0xCD, 0x18, 0xD8, 0x18, 0x41}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        m_session.State().bEscapeCtl = c.bEscapeCtl;
        EXPECT_EQ(Escaped(c.input), c.expected);
    }
}

TEST_F(FramingTest, HexAndBinaryHeaderBytes) {
    HeaderBytes bytes{};
    StoreHeaderPos(bytes, 0x04030201);
    EXPECT_EQ(GetHeaderPos(bytes), 0x04030201u);
    EXPECT_EQ(bytes[ZP0], 1);

    m_session.SendZRPOS(0x1234);
    // '*' '*' ZDLE 'B', type 09, position 34 12 00 00 in hex, CRC-16 in hex, CR LF|0x80 XON.
    const PeerBytes zrpos = peer::HexHeader(ZRPOS, 0x1234);
    EXPECT_EQ(Sent(), zrpos);
    EXPECT_EQ(std::string(zrpos.begin() + 4, zrpos.begin() + 14), "0934120000");

    const size_t nAfterZrpos = Sent().size();
    m_session.SendZACK(7);
    m_session.SendZFIN();
    // No XON after ZACK and ZFIN.
    EXPECT_EQ(PeerBytes(Sent().begin() + static_cast<long>(nAfterZrpos), Sent().end()),
              peer::Cat({peer::HexHeader(ZACK, 7), peer::HexHeader(ZFIN, 0)}));
    EXPECT_NE(Sent().back(), XON);

    // A CRC-32 binary ZDATA: ten NUL bytes ahead, then '*' ZDLE 'C' and the escaped bytes.
    const size_t nBefore = Sent().size();
    m_session.State().bUseCrc32 = true;
    m_session.State().nNulls = 10;
    m_session.SendZDATA(0x11);
    EXPECT_EQ(PeerBytes(Sent().begin() + static_cast<long>(nBefore), Sent().end()),
              peer::Cat({PeerBytes(10, 0), peer::BinaryHeader(ZDATA, 0x11, peer::Crc::Crc32, peer::Escape::Minimal)}));
    EXPECT_EQ(m_session.State().nCrcMode, 1);
}

TEST_F(FramingTest, SubPacketOfOnlyEscapedBytesGoesOutWhole) {
    m_session.State().nCrcMode = 1;
    const PeerBytes data(kMaxSubPacketLength, 0x18);
    m_session.SendSubPacket(data.data(), static_cast<int>(data.size()), ZCRCW);
    const PeerBytes expected = peer::SubPacket(data, ZCRCW, peer::Crc::Crc32, peer::Escape::Minimal);
    EXPECT_GT(expected.size(), 2048u);
    EXPECT_EQ(Sent(), expected);
}

TEST_F(FramingTest, SubPacketBytesFollowTheEscapeRulesForEveryByte) {
    // Every byte value plain, after '@' and after 0xC0 (where CR is escaped), with and without
    // control escaping, in a sub-packet of the usual length and in a longer one.
    PeerBytes everyByte;
    for (int n = 0; n < 256; ++n) {
        everyByte.insert(everyByte.end(), {static_cast<uint8_t>(n), '@', static_cast<uint8_t>(n), 0xC0,
                                           static_cast<uint8_t>(n)});
    }
    PeerBytes longer = RandomPeerBytes();
    while (longer.size() < 1100) {
        longer.push_back(static_cast<uint8_t>('a' + longer.size() % 26));
    }
    struct Case {
        const char* szName;
        const PeerBytes* pData;
        bool bEscapeCtl;
        int nCrcMode;
    };
    const Case cases[] = {
        {"every byte, minimal escapes, CRC-32", &everyByte, false, 1},
        {"every byte, every control escaped, CRC-32", &everyByte, true, 1},
        {"every byte, minimal escapes, CRC-16", &everyByte, false, 0},
        {"1100 bytes, minimal escapes", &longer, false, 1},
        {"1100 bytes, every control escaped", &longer, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        CScriptedLink link;
        CZmodemSession session(link, 0x200, CZmodemSession::kModeSend, "x");
        session.State().bEscapeCtl = c.bEscapeCtl;
        session.State().nCrcMode = c.nCrcMode;
        session.SendSubPacket(c.pData->data(), static_cast<int>(c.pData->size()), ZCRCG);
        EXPECT_TRUE(link.Written() == peer::SubPacket(*c.pData, ZCRCG,
                                                      c.nCrcMode == 1 ? peer::Crc::Crc32 : peer::Crc::Crc16,
                                                      c.bEscapeCtl ? peer::Escape::All : peer::Escape::Minimal));
    }
}

TEST_F(FramingTest, ZfileCarriesTheBaseNameAndTheInformationText) {
    m_session.State().bUseCrc32 = true;
    m_session.State().dwZFileSize = 70000;
    m_session.State().dwZBytesLeft = 70000;
    m_session.State().nZFilesLeft = 1;
    m_session.SendZFILE("/home/user/data/site-7.usr");
    CPeerDecoder decoder;
    const std::vector<PeerFrame> frames = decoder.Feed(Sent().data(), static_cast<int>(Sent().size()));
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].nType, ZFILE);
    EXPECT_TRUE(frames[1].bCrcOk);
    EXPECT_EQ(frames[1].nEnd, ZCRCW);
    const std::string strInfo = std::string("site-7.usr") + '\0' + "70000 0 0 0 1 70000 0" + '\0';
    EXPECT_EQ(std::string(frames[1].data.begin(), frames[1].data.end()), strInfo);
}

TEST(ZmodemTextTest, StripPathAndOctal) {
    struct Case {
        const char* szPath;
        const char* szName;
    };
    const Case cases[] = {
        {"C:\\TKX\\db\\site.usr", "site.usr"}, {"site.usr", "site.usr"}, {"C:site.usr", "site.usr"},
        {"/home/user/db/site.usr", "site.usr"}, {"../up/site.usr", "site.usr"}, {"dir/", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StripPath(c.szPath), c.szName) << c.szPath;
    }
    EXPECT_EQ(OctalToInt("14712345670 rest"), 014712345670);
    EXPECT_EQ(OctalToInt("0"), 0);
    EXPECT_EQ(OctalToInt(""), 0);
}

// What the readers make of bytes a peer sends.
using ReaderTest = FramingTest;

TEST_F(ReaderTest, HeaderOutcomes) {
    PeerBytes upperCase = peer::HexHeader(ZRPOS, 0xAB);
    upperCase[6] = 'A';  // "ab" written "Ab": reads as 0, the CRC then fails
    PeerBytes badCrc32 = peer::BinaryHeader(ZDATA, 5);
    badCrc32.back() ^= 0x01;
    PeerBytes tooLong = {'*', '*', 0x18, 'b', '1', '1'};  // announces 17 bytes: skipped, hunt goes on
    const PeerBytes afterTooLong = peer::Cat({tooLong, peer::HexHeader(ZACK, 3)});
    const PeerBytes sixteen = [] {
        // A hex header that carries its own length of 16 bytes.
        PeerBytes out = {'*', '*', 0x18, 'b', '1', '0'};
        PeerBytes covered = {ZACK};
        for (int n = 0; n < 16; ++n) {
            covered.push_back(static_cast<uint8_t>(n + 1));
        }
        static const char kDigits[] = "0123456789abcdef";
        const uint16_t wCrc = peer::Crc16(covered);
        covered.push_back(static_cast<uint8_t>(wCrc >> 8));
        covered.push_back(static_cast<uint8_t>(wCrc));
        for (uint8_t byte : covered) {
            out.push_back(static_cast<uint8_t>(kDigits[byte >> 4]));
            out.push_back(static_cast<uint8_t>(kDigits[byte & 15]));
        }
        out.insert(out.end(), {'\r', 0x8A});
        return out;
    }();
    struct Case {
        const char* szName;
        PeerBytes bytes;
        int nResult;
        uint32_t dwPosition;
    };
    const Case cases[] = {
        {"hex header", peer::HexHeader(ZRPOS, 0x4321), ZRPOS, 0x4321},
        {"garbage and XON before the pad", peer::Cat({{0x11, 'x', 0x91, 0x00}, peer::HexHeader(ZEOF, 9)}), ZEOF, 9},
        {"CRC-32 binary header", peer::BinaryHeader(ZDATA, 0x10203), ZDATA, 0x10203},
        {"upper-case hex digit", upperCase, kBadCrc, 0},
        {"CRC-32 header with a bad CRC", badCrc32, kBadCrc, 0},
        {"CRC-16 binary header is not read", peer::BinaryHeader(ZDATA, 1, peer::Crc::Crc16), 'A', 0},
        {"a length of 17 is skipped", afterTooLong, ZACK, 3},
        {"a length of 16 fits", sixteen, ZACK, 0x04030201},
        {"unknown frame letter", {'*', 0x18, 'Z'}, -1, 0},
        {"nothing comes", {}, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        CScriptedLink link;
        CZmodemSession session(link, 0x200, CZmodemSession::kModeReceive, "x");
        link.Send(c.bytes);
        HeaderBytes header{};
        EXPECT_EQ(session.ReadHeader(header), c.nResult);
        if (c.nResult >= 0 && c.nResult < 0x40) {
            EXPECT_EQ(GetHeaderPos(header), c.dwPosition);
        }
    }
}

// Whole repetitions of a pattern, at least nMinimum bytes of it.
PeerBytes Repeated(const PeerBytes& pattern, int nMinimum) {
    PeerBytes bytes;
    while (static_cast<int>(bytes.size()) < nMinimum) {
        bytes.insert(bytes.end(), pattern.begin(), pattern.end());
    }
    return bytes;
}

TEST_F(ReaderTest, AHuntOnBytesWithoutAHeaderEndsAsATimeOutAndTheHeaderBehindThemIsFoundNext) {
    // Noise that never makes a header: bytes the hunt skips, pad runs that end in something else or
    // never end, and a header start that announces too long a header.
    struct Case {
        const char* szName;
        PeerBytes pattern;
    };
    const Case cases[] = {
        {"plain bytes", {'x'}},
        {"flow control", {0x11, 0x91, 0x13}},
        {"pad runs ended by another byte", {'*', '*', 'x'}},
        {"a pad run with flow control in it", {'*', 0x11, 0x13}},
        {"a length above 16", {'*', '*', 0x18, 'b', '1', '1'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        CScriptedLink link;
        CZmodemSession session(link, 0x200, CZmodemSession::kModeReceive, "x");
        const int nLimit = link.HeaderHuntLimit();
        HeaderBytes header{};
        link.Send(peer::Cat({Repeated(c.pattern, nLimit - 100), peer::HexHeader(ZRQINIT, 0)}));
        EXPECT_EQ(session.ReadHeader(header), ZRQINIT);

        link.Send(peer::Cat({Repeated(c.pattern, nLimit + 100), peer::HexHeader(ZRQINIT, 0)}));
        const Clock::TimePoint start = m_clock.Now();
        EXPECT_EQ(session.ReadHeader(header), -1);
        EXPECT_EQ(m_clock.Now(), start);  // given up on the count, not by waiting
        EXPECT_EQ(session.ReadHeader(header), ZRQINIT);
    }
}

TEST_F(ReaderTest, ACancelEndsEveryReadAtOnceThoughBytesWait) {
    m_link.Send(Repeated({'x'}, 100));
    ASSERT_EQ(m_session.ReadByteWithTimeout(), 'x');  // the rest now waits in the session's buffer
    m_session.RequestCancel();
    EXPECT_EQ(m_session.ReadByteWithTimeout(), -1);
    m_link.Send(peer::HexHeader(ZRINIT, 0));
    HeaderBytes header{};
    EXPECT_EQ(m_session.ReadHeader(header), -1);
    EXPECT_EQ(m_session.ReadZdleByte(), -1);
}

TEST_F(ReaderTest, SubPacketOutcomes) {
    const PeerBytes data = RandomPeerBytes();
    PeerBytes badCrc = peer::SubPacket(data, ZCRCG);
    badCrc.back() ^= 0x01;
    struct Case {
        const char* szName;
        PeerBytes bytes;
        int nBufferLength;
        int nResult;
        int nCount;
    };
    const Case cases[] = {
        {"each end", peer::SubPacket(data, ZCRCQ), 1024, GOTCRCQ, 200},
        {"fills the buffer exactly", peer::SubPacket(data, ZCRCE), 200, GOTCRCE, 200},
        {"one byte more than the buffer", peer::SubPacket(data, ZCRCE), 199, 0, 0},
        {"bad CRC", badCrc, 1024, kBadCrc, 0},
        {"five CAN", {'a', 0x18, 0x18, 0x18, 0x18, 0x18}, 1024, kSenderCancelled, 0},
        {"time-out", {'a', 'b'}, 1024, kSubPacketTimeout, 0},
        {"escaped 0x7F and 0xFF, XON skipped", RubSubPacket(), 1024, GOTCRCW, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        CScriptedLink link;
        CZmodemSession session(link, 0x200, CZmodemSession::kModeReceive, "x");
        link.Send(peer::Cat({peer::BinaryHeader(ZDATA, 0), c.bytes}));
        HeaderBytes header{};
        ASSERT_EQ(session.ReadHeader(header), ZDATA);
        std::vector<uint8_t> buffer(static_cast<size_t>(c.nBufferLength));
        EXPECT_EQ(session.ReadSubPacket(buffer.data(), c.nBufferLength), c.nResult);
        EXPECT_EQ(session.State().nRxCount, c.nCount);
    }
}

// A link that hands out its bytes at most nChunk at a time, so escapes and ends fall across reads.
class CChunkedLink final : public CTransferLink {
public:
    CChunkedLink(PeerBytes bytes, int nChunk) : m_bytes(std::move(bytes)), m_nChunk(nChunk) {}
    int Write(const uint8_t*, int) override { return 1; }
    int Read(uint8_t* pBuffer, int nCount) override {
        const int nTaken = std::min({nCount, m_nChunk, static_cast<int>(m_bytes.size() - m_nRead)});
        std::copy_n(m_bytes.begin() + static_cast<long>(m_nRead), nTaken, pBuffer);
        m_nRead += static_cast<size_t>(nTaken);
        return nTaken;
    }
    int PendingInput() override { return static_cast<int>(m_bytes.size() - m_nRead); }
    int DropInput() override { return -1; }
    void DropOutput() override {}
    bool IsLost() override { return false; }

private:
    PeerBytes m_bytes;
    int m_nChunk;
    size_t m_nRead = 0;
};

TEST_F(ReaderTest, SubPacketDataIsTheSameHoweverTheBytesArrive) {
    PeerBytes data;
    for (int n = 0; n < 1024; ++n) {
        data.push_back(static_cast<uint8_t>(n * 7 + n / 256));
    }
    for (const peer::Escape escape : {peer::Escape::All, peer::Escape::Minimal}) {
        // 0x7F and 0xFF in front, sent as ZDLE 'l' and ZDLE 'm' with an XON between them.
        PeerBytes expected = {0x7F, 0xFF};
        expected.insert(expected.end(), data.begin(), data.end());
        PeerBytes packet = peer::SubPacket(expected, ZCRCQ, peer::Crc::Crc32, escape);
        packet.erase(packet.begin(), packet.begin() + 2);
        packet.insert(packet.begin(), {0x18, 'l', 0x11, 0x18, 'm'});
        const PeerBytes stream = peer::Cat({peer::BinaryHeader(ZDATA, 0), packet});
        for (const int nChunk : {1, 2, 3, 7, 64, 5000}) {
            SCOPED_TRACE(testing::Message() << (escape == peer::Escape::All ? "all" : "minimal") << " escapes, "
                                            << nChunk << " bytes a read");
            CChunkedLink link(stream, nChunk);
            CZmodemSession session(link, 0x200, CZmodemSession::kModeReceive, "x");
            HeaderBytes header{};
            ASSERT_EQ(session.ReadHeader(header), ZDATA);
            std::vector<uint8_t> buffer(1100);
            ASSERT_EQ(session.ReadSubPacket(buffer.data(), static_cast<int>(buffer.size())), GOTCRCQ);
            buffer.resize(static_cast<size_t>(session.State().nRxCount));
            EXPECT_TRUE(buffer == expected);
        }
    }
}

TEST_F(ReaderTest, SubPacketsAreTakenOnlyAfterACrc32Header) {
    // After a hex header (sz's ZSINIT) the reader takes no data and reads nothing.
    m_link.Send(peer::Cat({peer::HexHeader(ZSINIT, 0), peer::SubPacket({0}, ZCRCW, peer::Crc::Crc16)}));
    HeaderBytes header{};
    ASSERT_EQ(m_session.ReadHeader(header), ZSINIT);
    const int nPending = m_session.LinkWaitInput();
    EXPECT_GT(nPending, 0);
    uint8_t abBuffer[120];
    EXPECT_EQ(m_session.ReadSubPacket(abBuffer, sizeof abBuffer), 0);
    EXPECT_EQ(m_session.LinkWaitInput(), nPending);
}

}  // namespace
