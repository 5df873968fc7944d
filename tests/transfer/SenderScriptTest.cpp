// Our sender against a scripted receiver: the handshake byte for byte, the pacing on the wire,
// recovery after a ZRPOS or a lost ZACK, and the ways a transfer must fail.
#include <gtest/gtest.h>

#include "links/JobState.h"
#include "links/Numbering.h"
#include "platform/Format.h"
#include "tests/transfer/ScriptedFixture.h"
#include "tests/support/TextFiles.h"
#include "tests/transfer/ScriptedReceiver.h"
#include "transfer/DbFile.h"
#include "transfer/SenderPacing.h"
#include "transfer/ZmodemDefs.h"

namespace {

constexpr uint32_t kOffset = 176 + 64;
constexpr uint32_t kSize = 60 * 1024 + 321;  // 60 full sub-packets and a short last one

class SenderScriptTest : public ScriptedTest {
protected:
    void SetUp() override {
        ScriptedTest::SetUp();
        MakeDatabaseFile(kOffset, kSize, kOffset + kSize + 500);
    }

    int Send(const ReceiverFaults& faults, ZmodemResult& result) {
        m_pReceiver = std::make_unique<CScriptedReceiver>(faults);
        m_pReceiver->Attach(m_link);
        return Run(m_link, TransferDirection::Send, result);
    }

    // The data sub-packets' ends, in the order sent.
    std::string DataEnds() const {
        std::string ends;
        bool bInData = false;
        for (const PeerFrame& frame : m_link.Frames()) {
            if (frame.kind == PeerFrame::Kind::BinaryHeader) {
                bInData = frame.nType == ZDATA;
            } else if (frame.kind == PeerFrame::Kind::SubPacket && bInData) {
                ends.push_back(static_cast<char>(frame.nEnd));
            }
        }
        return ends;
    }

    CScriptedLink m_link;
    std::unique_ptr<CScriptedReceiver> m_pReceiver;
};

TEST_F(SenderScriptTest, SendsTheBlockWithTheExactHandshake) {
    ZmodemResult result;
    EXPECT_EQ(Send({}, result), 0);
    EXPECT_TRUE(m_pReceiver->Received() == BlockOf(m_original));
    EXPECT_TRUE(m_pReceiver->GotZfin());
    EXPECT_EQ(result.dwBytes, kSize);

    // "rz\r" and the ZRQINIT, then ZSINIT as a CRC-32 binary header with an empty attention string.
    const PeerBytes zrqinit = peer::Cat({{'r', 'z', '\r'}, peer::HexHeader(ZRQINIT, 0)});
    const PeerBytes zsinit = peer::Cat({peer::BinaryHeader(ZSINIT, 0, peer::Crc::Crc32, peer::Escape::Minimal),
                                        peer::SubPacket({0}, ZCRCW, peer::Crc::Crc32, peer::Escape::Minimal)});
    const PeerBytes& written = m_link.Written();
    ASSERT_GE(written.size(), zrqinit.size() + zsinit.size());
    EXPECT_TRUE(PeerBytes(written.begin(), written.begin() + static_cast<long>(zrqinit.size())) == zrqinit);
    EXPECT_TRUE(PeerBytes(written.begin() + static_cast<long>(zrqinit.size()),
                          written.begin() + static_cast<long>(zrqinit.size() + zsinit.size())) == zsinit);
    EXPECT_TRUE(m_pReceiver->Attention() == PeerBytes{0});

    // ZFILE: the file's base name, then size, time 0 in octal, mode and serial 0, one file left and
    // its bytes, file type 0.
    const std::string strInfo = std::string("job.usr") + '\0' + std::to_string(kSize) + " 0 0 0 1 " +
                                std::to_string(kSize) + " 0" + '\0';
    EXPECT_EQ(std::string(m_pReceiver->FileInfo().begin(), m_pReceiver->FileInfo().end()), strInfo);

    // TKX-900 at 57600 baud: 1024-byte sub-packets, every 25th of the data loop ends ZCRCQ, the
    // last one ZCRCE; ten NUL bytes go ahead of the ZDATA header; "OO" closes.
    std::string expectedEnds(61, 'i');
    expectedEnds[25] = 'j';
    expectedEnds[50] = 'j';
    expectedEnds[60] = 'h';
    EXPECT_EQ(DataEnds(), expectedEnds);
    const PeerBytes nulsAndZdata =
        peer::Cat({PeerBytes(10, 0), peer::BinaryHeader(ZDATA, 0, peer::Crc::Crc32, peer::Escape::Minimal)});
    EXPECT_NE(std::search(written.begin(), written.end(), nulsAndZdata.begin(), nulsAndZdata.end()), written.end());
    EXPECT_EQ(written[written.size() - 2], 'O');
    EXPECT_EQ(written.back(), 'O');
}

TEST_F(SenderScriptTest, OverAndOutFollowsTheReceiversZfin) {
    // A receiver purges its input after its own ZFIN and then waits for "OO": the sender reads past
    // the receiver's repeated headers to its ZFIN before "OO" goes, and stops waiting when the
    // receiver's ZFIN does not come. A single ZFIN goes out either way.
    struct Case {
        const char* szName;
        int nZrinitsBeforeZfin;
        bool bNoZfinAnswer;
        const char* szAnswerStatus;
    };
    const Case cases[] = {
        {"a repeated ZRINIT ahead of the ZFIN", 1, false, "  Received ZFIN..."},
        {"several repeated ZRINITs ahead of the ZFIN", 3, false, "  Received ZFIN..."},
        {"the ZFIN unanswered", 0, true, "  Received Non ZFIN..."},
        {"ZRINITs without end and no ZFIN", 40, true, "  Received Non ZFIN..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        ReceiverFaults faults;
        faults.nZrinitsBeforeZfin = c.nZrinitsBeforeZfin;
        faults.bNoZfinAnswer = c.bNoZfinAnswer;
        CScriptedLink link;
        CScriptedReceiver receiver(faults);
        receiver.Attach(link);
        const size_t nStatusBefore = StatusLines().size();
        ZmodemResult result;
        EXPECT_EQ(Run(link, TransferDirection::Send, result), 0);
        EXPECT_TRUE(receiver.Received() == BlockOf(m_original));
        EXPECT_EQ(link.Headers(ZFIN).size(), 1u);
        const PeerBytes& written = link.Written();
        ASSERT_GE(written.size(), 2u);
        EXPECT_EQ(written[written.size() - 2], 'O');
        EXPECT_EQ(written.back(), 'O');
        const std::vector<std::string> lines = StatusLines();
        const std::vector<std::string> closing(lines.begin() + static_cast<long>(nStatusBefore), lines.end());
        const std::vector<std::string> expected = {"  Send ZFIN...", c.szAnswerStatus, "  Send OO(over and out)...",
                                                   "  End of Send ZMODEM Session..."};
        ASSERT_GE(closing.size(), expected.size());
        EXPECT_EQ(std::vector<std::string>(closing.end() - static_cast<long>(expected.size()), closing.end()),
                  expected);
    }
}

TEST_F(SenderScriptTest, ZrposRewindsToTheAskedPosition) {
    ReceiverFaults faults;
    faults.nRejectSubPacket = 7;
    ZmodemResult result;
    EXPECT_EQ(Send(faults, result), 0);
    EXPECT_TRUE(m_pReceiver->Received() == BlockOf(m_original));
    EXPECT_TRUE(ShowedStatus("  Retry at = 7168..."));
    EXPECT_EQ(result.nErrors, 1);
}

TEST_F(SenderScriptTest, LostZackIsRecoveredByResendingAfterTheTimeOut) {
    ReceiverFaults faults;
    faults.nIgnoreZcrcq = 0;
    ZmodemResult result;
    EXPECT_EQ(Send(faults, result), 0);
    EXPECT_TRUE(m_pReceiver->Received() == BlockOf(m_original));
    EXPECT_TRUE(ShowedStatus(" Timeout occurred...1"));
    EXPECT_TRUE(ShowedStatus("  > Timeout Retry at = 25600..."));
}

TEST_F(SenderScriptTest, GiveUpsAndTheirResults) {
    struct Case {
        const char* szName;
        ReceiverFaults faults;
        int nResult;
        const char* szLastStatus;
    };
    const Case cases[] = {
        {"no ZRINIT", {.bSilent = true}, -4, "  ZRINIT Timeout[10]:"},
        {"ZABORT in the handshake", {.bAbortZsinit = true}, -13, "  Send ZCAN..."},
        {"ZABORT after ZCRCQ", {.bAbortAtZcrcq = true}, -13, "  ZABORT received..."},
        {"ZCRCQ never answered", {.bSilentFromZcrcq = true}, -13, " Timeout occurred...11"},
        {"the receiver skips the file", {.bSkipFile = true}, -13, "  End of Send ZMODEM Session..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        CScriptedLink link;
        CScriptedReceiver receiver(c.faults);
        receiver.Attach(link);
        const size_t nStatusBefore = StatusLines().size();
        ZmodemResult result;
        EXPECT_EQ(Run(link, TransferDirection::Send, result), c.nResult);
        const std::vector<std::string> lines = StatusLines();
        ASSERT_GT(lines.size(), nStatusBefore);
        EXPECT_EQ(lines.back(), c.szLastStatus);
    }
}

// The upgrade tool's sender over the LAN (TKX-900: 128-byte sub-packets, every 100th of the data
// loop ends ZCRCQ) ends every give-up with -4, with its own lines, and leaves nothing running.
TEST_F(SenderScriptTest, TheUpgradeToolsGiveUpsOverTheLanEndInMinusFour) {
    struct Case {
        const char* szName;
        ReceiverFaults faults;
        std::vector<std::string> lastStatus;
        int nCancels;  // cancel sequences sent: the handshake's cancel is two ZCAN and ten CAN bytes
    };
    const Case cases[] = {
        {"no ZRINIT", {.bSilent = true}, {"  Resending ZRQINIT...", "  ZRINIT Timeout[10]:"}, 0},
        {"ZABORT in the handshake", {.bAbortZsinit = true},
         {"  Sending ZSINIT...", "  Send ZCAN...", "  Send ZCAN..."}, 3},
        {"ZABORT to a ZCRCQ", {.bAbortAtZcrcq = true},
         {"  Send Sub Packet #101 (ZCRCQ) : 12800...", "  (CRCQ) ZABORT received..."}, 0},
        {"retries used up after a ZCRCQ", {.bSilentFromZcrcq = true},
         {"  > (CRCQ) Timeout Retry at = 12800...", "  Send Sub Packet #111 (ZCRCQ) : 12800...",
          " (CRCQ) Timeout occurred...11"},
         0},
    };
    SetSenderTraits(kUpgradeSenderTraits);
    // An older system: no fast path.
    g_strVersion.Set("QV30P-A1.20");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        m_frontEnd.Clear();
        CScriptedLink link;
        CScriptedReceiver receiver(c.faults);
        receiver.Attach(link);
        ZmodemResult result;
        EXPECT_EQ(Run(link, TransferDirection::Send, result, LINK_LAN), -4);
        const std::vector<std::string> lines = StatusLines();
        ASSERT_GE(lines.size(), c.lastStatus.size());
        EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<long>(c.lastStatus.size()), lines.end()),
                  c.lastStatus);
        EXPECT_EQ(TransferTexts(m_frontEnd, TransferField::Protocol).back(), "Sending through LAN");
        EXPECT_TRUE(ContainsLine(m_frontEnd.MonitorLines(), "START OF ZMODEM SENDING"));
        EXPECT_TRUE(m_frontEnd.MonitorLines().back().starts_with("WaitCount in readline() is "));
        int nCancels = 0;
        for (const PeerFrame& frame : link.Frames()) {
            nCancels += frame.kind == PeerFrame::Kind::Cancel ? 1 : 0;
        }
        EXPECT_EQ(nCancels, c.nCancels);
        // The worker has ended and closed the image.
        EXPECT_FALSE(g_hDBFile.IsOpen());
    }
    SetSenderTraits(kDbToolSenderTraits);
}

TEST_F(SenderScriptTest, TheGiveUpsCountAsTheirPartsSay) {
    // No ZRINIT: the ZRQINIT and ten repetitions. ZCRCQ never answered: the sub-packet is sent
    // again after each of the first ten time-outs; the eleventh ends it.
    {
        CScriptedLink link;
        CScriptedReceiver receiver(ReceiverFaults{0x23, true});
        receiver.Attach(link);
        ZmodemResult result;
        EXPECT_EQ(Run(link, TransferDirection::Send, result), -4);
        EXPECT_EQ(link.Headers(ZRQINIT).size(), 11u);
    }
    {
        ReceiverFaults faults;
        faults.bSilentFromZcrcq = true;
        CScriptedLink link;
        CScriptedReceiver receiver(faults);
        receiver.Attach(link);
        ZmodemResult result;
        EXPECT_EQ(Run(link, TransferDirection::Send, result), -13);
        EXPECT_EQ(CountStatus("  > Timeout Retry at = 25600..."), 10);
    }
}

TEST_F(SenderScriptTest, AbortInTheHandshakeSendsTheCancelBytes) {
    ReceiverFaults faults;
    faults.bAbortZsinit = true;
    ZmodemResult result;
    EXPECT_EQ(Send(faults, result), -13);
    std::vector<int> cans;
    for (const PeerFrame& frame : m_link.Frames()) {
        if (frame.kind == PeerFrame::Kind::Cancel) {
            cans.push_back(frame.nCanCount);
        }
    }
    EXPECT_EQ(cans, (std::vector<int>{5, 5, 10}));
    EXPECT_EQ(CountStatus("  Send ZCAN..."), 2);
}

TEST_F(SenderScriptTest, FileEndingInsideTheBlockFailsBeforeAnyByteOfIt) {
    // The block reaches past the file's end: nothing of it goes out, not even the handshake; the
    // receiver, which has started its side, gets the cancel alone.
    MakeDatabaseFile(kOffset, kSize, kOffset + kSize - 2000);
    ZmodemResult result;
    EXPECT_EQ(Send({}, result), -4);
    std::vector<int> cans;
    for (const PeerFrame& frame : m_link.Frames()) {
        if (frame.kind == PeerFrame::Kind::Cancel) {
            cans.push_back(frame.nCanCount);
        } else {
            ADD_FAILURE() << "a frame of kind " << static_cast<int>(frame.kind) << " went out";
        }
    }
    EXPECT_EQ(cans, (std::vector<int>{5, 5, 10}));
    EXPECT_EQ(result.dwBytes, 0u);
    EXPECT_TRUE(ShowedStatus(FormatText("  The file holds %u of the block's %u bytes...", kSize - 2000, kSize)));
}

TEST_F(SenderScriptTest, FileThatDoesNotOpenFails) {
    std::filesystem::remove(m_dbFile);
    ZmodemResult result;
    EXPECT_EQ(Send({}, result), -4);
    EXPECT_TRUE(m_link.Written().empty());
}

TEST_F(SenderScriptTest, EscapingReceiverGetsEveryControlCharacterEscaped) {
    ReceiverFaults faults;
    faults.nZrinitFlags = 0x63;
    ZmodemResult result;
    EXPECT_EQ(Send(faults, result), 0);
    EXPECT_TRUE(m_pReceiver->Received() == BlockOf(m_original));
    // ZSINIT carries TESCCTL, and no control character goes out unescaped after the handshake
    // (the hex headers' CR, LF|0x80 and XON aside, which the sender does not send here).
    const std::vector<PeerFrame> zsinit = m_link.Headers(ZSINIT);
    ASSERT_EQ(zsinit.size(), 1u);
    EXPECT_EQ(zsinit[0].abBytes[ZF0], 0x40);
    // From the first ZDATA to the closing ZFIN (a hex header, whose line end is plain), no control
    // character goes out unescaped.
    const PeerBytes& written = m_link.Written();
    const PeerBytes zdataStart = {'*', 0x18, 'C', 0x18, 'J'};  // '*' ZDLE 'C', then ZDATA (10) escaped
    const PeerBytes zfin = peer::HexHeader(ZFIN, 0);
    const auto dataStart = std::search(written.begin(), written.end(), zdataStart.begin(), zdataStart.end());
    const auto dataEnd = std::search(written.begin(), written.end(), zfin.begin(), zfin.end());
    ASSERT_NE(dataStart, written.end());
    ASSERT_NE(dataEnd, written.end());
    for (auto it = dataStart; it != dataEnd; ++it) {
        if ((*it & 0x60) == 0 && *it != 0x18) {
            ADD_FAILURE() << "unescaped control character " << static_cast<int>(*it) << " at " << (it - written.begin());
            break;
        }
    }
}

}  // namespace
