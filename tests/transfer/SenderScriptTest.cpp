// Our sender against a scripted receiver: the handshake byte for byte, the pacing on the wire,
// recovery after a ZRPOS or a lost ZACK, and the ways a transfer must fail.
#include <gtest/gtest.h>

#include "links/JobState.h"
#include "links/StatusLog.h"
#include "links/Numbering.h"
#include "platform/Format.h"
#include "tests/transfer/ScriptedFixture.h"
#include "tests/support/TextFiles.h"
#include "tests/transfer/ScriptedReceiver.h"
#include "transfer/DbFile.h"
#include "transfer/SenderPacing.h"
#include "transfer/ZmodemDefs.h"
#include "transfer/ZmodemSession.h"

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

TEST_F(SenderScriptTest, ALostZeofIsSentAgainAtTheTimeOut) {
    // The receiver misses the first two ZEOFs: each time-out of the final wait sends it again,
    // and the third brings the final ZRINIT.
    ReceiverFaults faults;
    faults.nUnansweredZeofs = 2;
    ZmodemResult result;
    EXPECT_EQ(Send(faults, result), 0);
    EXPECT_TRUE(m_pReceiver->Received() == BlockOf(m_original));
    const std::vector<PeerFrame> zeofs = m_link.Headers(ZEOF);
    ASSERT_EQ(zeofs.size(), 3u);
    for (const PeerFrame& zeof : zeofs) {
        EXPECT_EQ(zeof.Position(), kSize);
    }
    EXPECT_TRUE(ContainsLinesInOrder(StatusLines(), {"  Send ZEOF...", "  ZRINIT Timeout[0]:", "  Send ZEOF...",
                                                     "  ZRINIT Timeout[1]:", "  Send ZEOF...",
                                                     "  Received final ZRINIT..."}));
    EXPECT_EQ(result.nErrors, 2);
}

// n copies of lines, one after another.
std::vector<std::string> Repeated(const std::vector<std::string>& lines, int n) {
    std::vector<std::string> out;
    for (int nCopy = 0; nCopy < n; ++nCopy) {
        out.insert(out.end(), lines.begin(), lines.end());
    }
    return out;
}

std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const std::vector<std::string>& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// The final wait of a silent receiver: the ZEOF, then eleven time-outs, each of the first ten
// followed by ZEOF again.
std::vector<std::string> ZeofTimeOuts() {
    std::vector<std::string> lines = {"  Send ZEOF..."};
    for (int nTimeout = 0; nTimeout <= 10; ++nTimeout) {
        lines.push_back(FormatText("  ZRINIT Timeout[%d]:", nTimeout));
        if (nTimeout < 10) {
            lines.push_back("  Send ZEOF...");
        }
    }
    return lines;
}

// Every way a transfer gives up, in each tool. The database tool ends a give-up after the
// ZRINIT with -13, the upgrade tool with -4; each shows its own lines and leaves nothing running.
// The database tool's rows run over serial (TKX-900 at 57600 baud: 1024-byte sub-packets, every
// 25th of the data loop ends ZCRCQ); the upgrade tool's over the LAN (128-byte sub-packets, every
// 100th ends ZCRCQ) and over serial. Every wait ends within eleven header reads' time-outs.
TEST_F(SenderScriptTest, GiveUpsEndWithTheirResultsAndLines) {
    constexpr int kZrinitType = 1;
    constexpr int kZackType = 3;
    const ZmodemSenderTraits* const pDb = &kDbToolSenderTraits;
    const ZmodemSenderTraits* const pUp = &kUpgradeSenderTraits;
    struct Case {
        const char* szName;
        const ZmodemSenderTraits* pTool;
        uint16_t wLink;
        ReceiverFaults faults;
        int nResult;
        std::vector<std::string> lastStatus;
        int nCancels;  // cancel sequences sent: the handshake's cancel is two ZCAN and ten CAN bytes
        std::vector<std::pair<std::string, int>> traces;  // trace lines and how often each came
        std::vector<std::string> absent;                  // lines that never show (the other tool's)
    };
    const std::vector<std::string> zfileUnanswered = {"  Bad ZRPOS -- Frame Type -1 : 00 00 00 00...",
                                                       "  Send ZFILE..."};
    const Case cases[] = {
        {"no ZRINIT", pDb, LINK_SERIAL, {.bSilent = true}, -4,
         {"  Resending ZRQINIT...", "  ZRINIT Timeout[10]:"}, 0, {}, {}},
        {"no ZRINIT", pUp, LINK_LAN, {.bSilent = true}, -4,
         {"  Resending ZRQINIT...", "  ZRINIT Timeout[10]:"}, 0, {}, {}},
        {"ZABORT in the handshake", pDb, LINK_SERIAL, {.bAbortZsinit = true}, -13,
         {"  Sending ZSINIT...", "  Send ZCAN...", "  Send ZCAN..."}, 3, {}, {}},
        {"ZABORT in the handshake", pUp, LINK_LAN, {.bAbortZsinit = true}, -4,
         {"  Sending ZSINIT...", "  Send ZCAN...", "  Send ZCAN..."}, 3, {}, {}},
        {"ZABORT to a ZCRCQ", pDb, LINK_SERIAL, {.bAbortAtZcrcq = true}, -13,
         {"  Send Sub Packet #26 (ZCRCQ) : 25600...", "  ZABORT received..."}, 0, {},
         {"  (CRCQ) ZABORT received..."}},
        {"ZABORT to a ZCRCQ", pUp, LINK_LAN, {.bAbortAtZcrcq = true}, -4,
         {"  Send Sub Packet #101 (ZCRCQ) : 12800...", "  (CRCQ) ZABORT received..."}, 0, {}, {}},
        {"ZABORT to a ZCRCQ", pUp, LINK_SERIAL, {.bAbortAtZcrcq = true}, -4,
         {"  Send Sub Packet #26 (ZCRCQ) : 25600...", "  (CRCQ) ZABORT received..."}, 0, {},
         {"  ZABORT received..."}},
        {"retries used up after a ZCRCQ", pDb, LINK_SERIAL, {.bSilentFromZcrcq = true}, -13,
         {"  > Timeout Retry at = 25600...", "  Send Sub Packet #36 (ZCRCQ) : 25600...", " Timeout occurred...11"},
         0, {{"Retry Count = 10/10", 1}}, {" (CRCQ) Timeout occurred...11"}},
        {"retries used up after a ZCRCQ", pUp, LINK_LAN, {.bSilentFromZcrcq = true}, -4,
         {"  > (CRCQ) Timeout Retry at = 12800...", "  Send Sub Packet #111 (ZCRCQ) : 12800...",
          " (CRCQ) Timeout occurred...11"},
         0, {}, {}},
        {"retries used up after a ZCRCQ", pUp, LINK_SERIAL, {.bSilentFromZcrcq = true}, -4,
         {"  > (CRCQ) Timeout Retry at = 25600...", "  Send Sub Packet #36 (ZCRCQ) : 25600...",
          " (CRCQ) Timeout occurred...11"},
         0, {{"Retry Count = 10/10", 0}}, {" Timeout occurred...11"}},
        {"other headers for ever after a ZCRCQ", pDb, LINK_SERIAL, {.nRepeatFromZcrcq = kZrinitType}, -13,
         Joined({{"  Send Sub Packet #26 (ZCRCQ) : 25600..."}, Repeated({"  Unexpected Header (1)..."}, 11)}),
         0, {}, {}},
        {"other headers for ever after a ZCRCQ", pUp, LINK_LAN, {.nRepeatFromZcrcq = kZrinitType}, -4,
         Joined({{"  Send Sub Packet #101 (ZCRCQ) : 12800..."}, Repeated({"  Unexpected Header (1)..."}, 11)}),
         0, {}, {}},
        {"ZFILE never answered", pDb, LINK_SERIAL, {.bNoZfileAnswer = true}, -13,
         Joined({{"  Receved ZACK..."}, Repeated({"  Send ZFILE..."}, 11)}), 0, {{"Retry Count = 10/10", 1}},
         {"  Bad ZRPOS -- Frame Type -1 : 00 00 00 00..."}},
        {"ZFILE never answered", pUp, LINK_LAN, {.bNoZfileAnswer = true}, -4,
         Joined({{"  Receved ZACK...", "  Send ZFILE..."}, Repeated(zfileUnanswered, 10),
                 {"  Bad ZRPOS -- Frame Type -1 : 00 00 00 00..."}}),
         0, {}, {}},
        {"silent after the ZEOF", pDb, LINK_SERIAL, {.bNoFinalZrinit = true}, -13, ZeofTimeOuts(), 0,
         {{"Retry Count = 10/10", 1}}, {}},
        {"silent after the ZEOF", pUp, LINK_LAN, {.bNoFinalZrinit = true}, -4, ZeofTimeOuts(), 0, {}, {}},
        {"ZACK for ever after the ZEOF", pDb, LINK_SERIAL, {.nRepeatFromZeof = kZackType}, -13,
         Joined({{"  Send ZEOF..."}, Repeated({"  Unexpected Header (3)..."}, 11)}), 0, {}, {}},
        {"ZACK for ever after the ZEOF", pUp, LINK_LAN, {.nRepeatFromZeof = kZackType}, -4,
         Joined({{"  Send ZEOF..."}, Repeated({"  Unexpected Header (3)..."}, 11)}), 0, {}, {}},
        {"the receiver skips the file", pDb, LINK_SERIAL, {.bSkipFile = true}, -13,
         {"  End of Send ZMODEM Session..."}, 0, {}, {}},
    };
    // An older system: no fast path.
    g_strVersion.Set("QV30P-A1.20");
    // Eleven header reads that time out (each a byte read of the link's polls), and the pauses
    // and resends between them.
    const Milliseconds bound = 11 * CScriptedLink().ByteReadPolls() * kBytePollInterval + Milliseconds(1000);
    for (const Case& c : cases) {
        const bool bUpgrade = c.pTool == pUp;
        SCOPED_TRACE(std::string(c.szName) + (bUpgrade ? ", upgrade tool" : ", database tool"));
        SetSenderTraits(*c.pTool);
        m_frontEnd.Clear();
        ClearTraceFile();
        CScriptedLink link;
        CScriptedReceiver receiver(c.faults);
        receiver.Attach(link);
        ZmodemResult result;
        const Clock::TimePoint tStart = m_clock.Now();
        EXPECT_EQ(Run(link, TransferDirection::Send, result, c.wLink), c.nResult);
        EXPECT_LE(m_clock.Now() - tStart, bound);
        const std::vector<std::string> lines = StatusLines();
        ASSERT_GE(lines.size(), c.lastStatus.size());
        EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<long>(c.lastStatus.size()), lines.end()),
                  c.lastStatus);
        for (const std::string& strLine : c.absent) {
            EXPECT_FALSE(ContainsLine(lines, strLine)) << strLine;
        }
        for (const auto& [strLine, nCount] : c.traces) {
            EXPECT_EQ(CountTraceLines(strLine), nCount) << strLine;
        }
        const char* szLink = c.wLink == LINK_LAN ? "LAN" : "SERIAL Port";
        EXPECT_EQ(TransferTexts(m_frontEnd, TransferField::Protocol).back(),
                  std::string(bUpgrade ? "Sending through " : "DB Uploading through ") + szLink);
        const std::vector<std::string> monitor = m_frontEnd.MonitorLines();
        EXPECT_EQ(ContainsLine(monitor, "START OF ZMODEM SENDING"), bUpgrade);
        EXPECT_EQ(!monitor.empty() && monitor.back().starts_with("WaitCount in readline() is "), bUpgrade);
        int nCancels = 0;
        for (const PeerFrame& frame : link.Frames()) {
            nCancels += frame.kind == PeerFrame::Kind::Cancel ? 1 : 0;
        }
        EXPECT_EQ(nCancels, c.nCancels);
        // The detail lines of the data, where data went: the database tool traces the head of every
        // piece it reads, the upgrade tool only its first sub-packet.
        if (!link.Headers(ZDATA).empty()) {
            FlushTraceLines();
            const std::string strTrace = ReadText(TraceFilePath());
            EXPECT_EQ(strTrace.find("> Curr[") != std::string::npos, !bUpgrade);
            EXPECT_EQ(strTrace.find("was read and removed in ClearRxBuffer") != std::string::npos, !bUpgrade);
            EXPECT_EQ(CountTraceLines("SendDataSubPacket(1st packet) is called."), bUpgrade ? 1 : 0);
        }
        // The worker has ended and closed the file.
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
