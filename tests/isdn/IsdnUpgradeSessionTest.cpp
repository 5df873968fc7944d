// Whole ISDN upgrades of swxfer in driven time: the upgrade session against the simulated system
// behind the simulated controller.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "isdn/IsdnReplies.h"
#include "isdn/IsdnResults.h"
#include "isdn/IsdnSettings.h"
#include "isdn/IsdnTransfer.h"
#include "links/JobState.h"
#include "links/Numbering.h"
#include "links/StatusLog.h"
#include "platform/FrontEnd.h"
#include "platform/ProfileKeys.h"
#include "platform/ToolTraits.h"
#include "sim/SimImage.h"
#include "sim/SimIsdnSystem.h"
#include "sim/SimModels.h"
#include "sim/SimProtocol.h"
#include "tests/isdn/IsdnFixture.h"
#include "tests/support/HeadlessFrontEnd.h"
#include "tests/support/MemoryProfile.h"
#include "tests/support/ScopedGlobals.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextFiles.h"
#include "upgrade/session/IsdnUpgradeReplies.h"
#include "upgrade/session/IsdnUpgradeSession.h"
#include "upgrade/session/UpgradeSession.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kPassword[4] = {'Q', 'j', '7', 'z'};
constexpr int kUpgradeTkx70 = 3;  // the upgrade tool's System Type of TKX-70

class IsdnUpgradeSessionTest : public IsdnFixture {
protected:
    IsdnUpgradeSessionTest() {
        SetIsdnToolTraits(kUpgradeIsdnTraits);
        SetFrontEnd(&m_frontEnd);
        WriteProfileInt(kProfConnectionType, CONN_ISDN);
        WriteProfileInt(kProfSystemType, kUpgradeTkx70);
        g_abAdminPassword.Set(AdminPassword{kPassword[0], kPassword[1], kPassword[2], kPassword[3]});
        m_system.abPassword.assign(std::begin(kPassword), std::end(kPassword));
        g_bUserAbort.store(false);
        WriteImage(4 * 1024 + 100);
        // Every block the PC sends, with the driven time it arrived.
        m_controller.answer = [this, answer = m_controller.answer](const SimBytes& block) {
            m_received.push_back({block, ClockNow()});
            return answer(block);
        };
    }

    ~IsdnUpgradeSessionTest() override { SetFrontEnd(nullptr); }

    void WriteImage(size_t nSize) {
        m_image = SimPseudoRandomBytes(nSize, 5);
        std::copy_n("QWRTZMLK", 8, m_image.begin());
        std::ofstream(ImagePath(), std::ios::binary)
            .write(reinterpret_cast<const char*>(m_image.data()), std::streamsize(m_image.size()));
        g_strDBFileName.Set(ImagePath().string());
    }

    int RunUpgrade() {
        std::filesystem::remove_all(m_dir.Path() / "Trace");
        g_bTransferSuccess.store(false);
        m_received.clear();
        return ISDN_RunUpgradeSession();
    }

    std::filesystem::path ImagePath() const { return m_dir.Path() / "KQ66.BIN"; }

    std::string TraceFileText(const std::string& strExtension) const {
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path() / "Trace")) {
            if (entry.path().extension() == strExtension) {
                return ReadText(entry.path());
            }
        }
        return {};
    }
    std::string ProtocolText() const { return TraceFileText(".prt"); }
    std::string PacketLogText() const { return TraceFileText(".001"); }

    // The driven times at which blocks of this class and type arrived at the system.
    std::vector<Clock::TimePoint> Arrivals(uint8_t byClass, uint8_t byType) const {
        std::vector<Clock::TimePoint> times;
        for (const Received& r : m_received) {
            if (r.block.size() >= 3 && r.block[1] == byClass && r.block[2] == byType) {
                times.push_back(r.time);
            }
        }
        return times;
    }

    // The "Program Status" names in the protocol file, in order.
    static std::vector<std::string> ProgramStates(const std::string& strProtocol) {
        std::vector<std::string> states;
        const std::string strHead = "Program Status : ";
        for (size_t n = strProtocol.find(strHead); n != std::string::npos; n = strProtocol.find(strHead, n + 1)) {
            const size_t nStart = n + strHead.size();
            states.push_back(strProtocol.substr(nStart, strProtocol.find(" ---", nStart) - nStart));
        }
        return states;
    }

    static bool HoldsPassword(const std::string& strText) {
        return strText.find(std::string(std::begin(kPassword), std::end(kPassword))) != std::string::npos;
    }

    uint16_t ImageSum() const {
        uint16_t wSum = 0;
        for (const uint8_t byte : m_image) {
            wSum = uint16_t(wSum + byte);
        }
        return wSum;
    }

    struct Received {
        SimBytes block;
        Clock::TimePoint time;
    };

    CTempDir m_dir;
    CScopedTraceLocation m_trace{m_dir.Path().string(), "12161720"};
    CScopedMemoryProfile m_profile;
    CScopedToolTraits m_tool{kUpgradeToolTraits};
    CHeadlessFrontEnd m_frontEnd;
    CSimIsdnSystem m_system{m_controller, SYS_TKX70, 11};
    Bytes m_image;
    std::vector<Received> m_received;
};

TEST_F(IsdnUpgradeSessionTest, AWholeUpgradeSendsTheImageInClass11PacketsAndFlashesIt) {
    // 977 packets, the last with 576 data bytes.
    WriteImage(1000000);
    ASSERT_EQ(RunUpgrade(), 0);
    EXPECT_TRUE(g_bTransferSuccess.load());

    const SimIsdnRecord& record = m_system.Record();
    EXPECT_EQ(record.nDataPackets, 977);
    EXPECT_EQ(record.dataPcClasses, std::set<uint8_t>{SIM_SVC_UPGRADE});
    EXPECT_EQ(record.nLastDataLength, 576u);
    EXPECT_EQ(record.abUpgradeImage, m_image);
    EXPECT_EQ(record.nImageTransfers, 1);
    EXPECT_TRUE(record.bFlashed);
    EXPECT_TRUE(record.restartData.empty());
    EXPECT_FALSE(record.bServiceEnded);
    EXPECT_EQ(g_dwProgressTotal.load(), 1000000u);
    EXPECT_EQ(g_dwCurrentBytes.load(), 1000000u);
    // SERVICE_REQ and START_REQ ask for the upgrade service.
    for (const uint8_t byType : {uint8_t(SIM_SERVICE_REQ), uint8_t(SIM_START_REQ)}) {
        const auto it = std::find_if(m_received.begin(), m_received.end(), [&](const Received& r) {
            return r.block[1] == SIM_CLASS_NEGO && r.block[2] == byType;
        });
        ASSERT_NE(it, m_received.end());
        EXPECT_EQ(it->block, (SimBytes{SIM_STX, SIM_CLASS_NEGO, byType, 1, SIM_SVC_UPGRADE, SIM_ETX}));
    }

    const std::string strProtocol = ProtocolText();
    char szImageLine[64];
    std::snprintf(szImageLine, sizeof szImageLine, "\nChecksum ID: 11  Checksum : %04X", unsigned(ImageSum()));
    EXPECT_NE(strProtocol.find(std::string("\nChecksum ID: 10  Checksum : 0000") + szImageLine + "\n"),
              std::string::npos);
    EXPECT_EQ(ProgramStates(strProtocol),
              (std::vector<std::string>{"Connecting", "Negotiating", "FirstFile", "TotalChecksum", "Terminate",
                                        "Exit"}));
    for (const char* szLine : {"\n Remote S/W Upgrade initiated \n", "\n Upgrade Start time is ",
                               "\n Remote S/W Upgrade succeeded \n", "\n Total upgrade time is "}) {
        EXPECT_NE(strProtocol.find(szLine), std::string::npos) << szLine;
    }
    // The packet log holds every byte of each received block, without blanks.
    EXPECT_NE(PacketLogText().find("START_ACK     : 021017011103\n"), std::string::npos);
    // Every packet has its trace line, without the file position.
    const std::string strTrace = ReadText(TraceFilePath());
    char szFirstLine[64];
    std::snprintf(szFirstLine, sizeof szFirstLine, " %02X %02X %02X", unsigned(m_image[0]), unsigned(m_image[1]),
                  unsigned(m_image[2]));
    EXPECT_NE(strTrace.find(szFirstLine), std::string::npos);
    EXPECT_NE(strTrace.find(" ..(576 bytes)"), std::string::npos);
    size_t nFullLines = 0;
    for (size_t n = strTrace.find(" ..(1024 bytes)"); n != std::string::npos;
         n = strTrace.find(" ..(1024 bytes)", n + 1)) {
        ++nFullLines;
    }
    EXPECT_EQ(nFullLines, 976u);
    EXPECT_EQ(strTrace.find("> Curr["), std::string::npos);
    // The image's sum is told in the protocol file alone.
    EXPECT_EQ(strTrace.find("FilePosition"), std::string::npos);
    EXPECT_EQ(strTrace.find("dwSum"), std::string::npos);

    // The password went to the system and nowhere else.
    EXPECT_FALSE(HoldsPassword(strProtocol));
    EXPECT_FALSE(HoldsPassword(PacketLogText()));
    EXPECT_FALSE(HoldsPassword(ReadText(TraceFilePath())));
    const std::vector<std::string> monitorLines = m_frontEnd.MonitorLines();
    ASSERT_FALSE(monitorLines.empty());
    for (const std::string& strLine : monitorLines) {
        EXPECT_FALSE(HoldsPassword(strLine)) << "a monitor line holds the password";
    }
}

TEST_F(IsdnUpgradeSessionTest, TheMostDetailedTraceLevelShowsNoPassword) {
    g_IsdnSettings.nTraceLevel = 0;
    ASSERT_EQ(RunUpgrade(), 0);
    const std::string strProtocol = ProtocolText();
    EXPECT_NE(strProtocol.find("DATA_B3_REQ"), std::string::npos);
    EXPECT_FALSE(HoldsPassword(strProtocol));
    const std::string strPacketLog = PacketLogText();
    ASSERT_FALSE(strPacketLog.empty());
    EXPECT_FALSE(HoldsPassword(strPacketLog));
}

struct UpgradeCase {
    const char* szName;
    std::function<void(CSimIsdnSystem&)> setUp;
    int nResult;
    int nImageTransfers;
    size_t nRestarts;  // RESTART_REQs the system got
    bool bSuccess;
    const char* szProtocolLine;  // a line the protocol file must hold
};

// Every ending of an upgrade: its result code, how often the image went, and whether the job counts
// as a success, which only a flash-up acknowledgement may make it.
TEST_F(IsdnUpgradeSessionTest, EndingsOfAnUpgrade) {
    const UpgradeCase cases[] = {
        {"checksum refused once", [](auto& s) { s.faults.nChecksumNacks = 1; }, 0, 2, 1, true,
         "ERROR : Received CHECKSUM_NACK\n"},
        {"checksum always refused", [](auto& s) { s.faults.nChecksumNacks = 100; }, ERROR_CHECKSUM_NACK,
         kMaxImageSends, kMaxImageSends, false, "ERROR : The image checksum was refused 6 times\n"},
        {"RESTART_ACK with other data", [](auto& s) {
             s.faults.nChecksumNacks = 1;
             s.faults.bWrongRestartData = true;
         },
         // RESTART_REQ goes once and is resent at the end of each of the wait's periods.
         ERROR_NO_RESTART_ACK, 1, 6, false, "ERROR : No RESTART_ACK from TKX-900/900E\n"},
        {"checksum answer with another id", [](auto& s) { s.faults.bWrongChecksumId = true; },
         ERROR_NO_CHECKSUM_ANSWER, 1, 0, false, "ERROR : No reponse for CHECKSUM_INF\n"},
        {"no FLASH_UP_ACK", [](auto& s) { s.faults.bNoFlashUpAck = true; }, ERROR_NO_RESPONSE, 1, 0, false,
         "ERROR : No FLASH_UP_ACK from TKX-900/900E\n"},
        {"line lost during the image", [](auto& s) { s.faults.clearCallAtPacket = 2; }, ERROR_DISC_TRANSMISSION, 1,
         0, false, "\nERROR : Abnormal line disconnection\n"},
        {"line lost at the checksum check",
         [](auto& s) { s.faults.clearCallAtRequest = {{SIM_SVC_UPGRADE, SIM_CHECKSUM_INF}}; }, ERROR_DISC_CHECKSUM, 1,
         0, false, "ERROR : Disconnection while sending CHECKSUM_INF\n"},
        {"line lost at the restart", [](auto& s) {
             s.faults.nChecksumNacks = 1;
             s.faults.clearCallAtRequest = {{SIM_SVC_UPGRADE, SIM_RESTART_REQ}};
         },
         ERROR_DISC_RESTART, 1, 0, false, "ERROR : Disconnection while sending RESTART_REQ\n"},
    };
    for (const UpgradeCase& c : cases) {
        SCOPED_TRACE(c.szName);
        m_system.faults = SimIsdnFaults{};
        m_system.ClearRecord();
        c.setUp(m_system);
        EXPECT_EQ(RunUpgrade(), c.nResult);
        EXPECT_EQ(m_system.Record().nImageTransfers, c.nImageTransfers);
        EXPECT_EQ(g_bTransferSuccess.load(), c.bSuccess);
        EXPECT_EQ(m_system.Record().bFlashed, c.bSuccess);
        const std::string strProtocol = ProtocolText();
        EXPECT_NE(strProtocol.find(c.szProtocolLine), std::string::npos);
        EXPECT_EQ(strProtocol.find("\n Remote S/W Upgrade succeeded \n") != std::string::npos, c.bSuccess);
        // Every restart asked for the upgrade's image again.
        EXPECT_EQ(m_system.Record().restartData.size(), c.nRestarts);
        for (const uint8_t byData : m_system.Record().restartData) {
            EXPECT_EQ(byData, SIM_RESTART_DATA_UPGRADE);
        }
        if (c.bSuccess) {
            EXPECT_EQ(m_system.Record().abUpgradeImage, m_image);
        }
        ExpectNothingLeftRunning();
    }
}

TEST_F(IsdnUpgradeSessionTest, AnUnansweredFlashUpIsSentFiveTimesMoreFiveSecondsApart) {
    m_system.faults.bNoFlashUpAck = true;
    ASSERT_EQ(RunUpgrade(), ERROR_NO_RESPONSE);
    const std::vector<Clock::TimePoint> sends = Arrivals(SIM_SVC_UPGRADE, SIM_FLASH_UP_REQ);
    ASSERT_EQ(sends.size(), 6u);
    for (size_t i = 1; i < sends.size(); ++i) {
        EXPECT_NEAR(std::chrono::duration<double>(sends[i] - sends[i - 1]).count(), 5.0, 1.0) << i;
    }
    EXPECT_FALSE(g_bTransferSuccess.load());
}

TEST_F(IsdnUpgradeSessionTest, AnotherModelsSystemEndsTheJobBeforeAnyOfTheImage) {
    m_system.strVersion = ForeignVersionText(SYS_TKX70);
    WriteProfileInt(kProfVersionType, 77);
    ASSERT_EQ(RunUpgrade(), ERROR_CHECK_FAILED);
    EXPECT_EQ(m_frontEnd.MessageBoxes().size(), 1u);
    EXPECT_TRUE(Arrivals(SIM_CLASS_NEGO, SIM_START_REQ).empty());
    EXPECT_EQ(m_system.Record().nDataPackets, 0);
    EXPECT_TRUE(m_system.Record().dataPcClasses.empty());
    EXPECT_FALSE(g_bTransferSuccess.load());
    EXPECT_NE(ProtocolText().find("ERROR : Failed version request\n"), std::string::npos);
    // The upgrade keeps the system's version before its model check.
    EXPECT_EQ(g_strVersion.Get(), m_system.strVersion);
    // The upgrade writes nothing about the system into the profile.
    EXPECT_EQ(ReadProfileInt(kProfVersionType), 77);
}

TEST_F(IsdnUpgradeSessionTest, AnImageThatCannotBeReadEndsTheJobWithItsCode) {
    std::filesystem::remove(ImagePath());
    EXPECT_EQ(RunUpgrade(), ERROR_FILE_OPEN);
    EXPECT_TRUE(m_received.empty());
}

// The upgrade's kinds are the database tool's with the upgrade's numbers.
TEST(IsdnUpgradeReplyKinds, AreTheDatabaseToolsKindsRenumbered) {
    std::vector<int> resendNumbers;
    for (const ReplyKindRow& row : UpgradeReplyKinds()) {
        const auto db = std::find_if(kDbReplyKinds.begin(), kDbReplyKinds.end(),
                                     [&](const ReplyKindRow& d) { return d.nKind == row.nKind; });
        ASSERT_NE(db, kDbReplyKinds.end()) << row.nNumber;
        EXPECT_EQ(row.end, db->end) << row.nNumber;
        EXPECT_EQ(row.timing, db->timing) << row.nNumber;
        EXPECT_EQ(row.pAckFlag, db->pAckFlag) << row.nNumber;
        if (row.bResend) {
            resendNumbers.push_back(row.nNumber);
        }
    }
    EXPECT_EQ(resendNumbers, (std::vector<int>{9, 10, 11, 12, 13, 14, 17, 19}));
    EXPECT_EQ(UpgradeReplyKinds().size(), 19u);
}

}  // namespace

namespace {

struct ClassifyCase {
    const char* szName;
    SimBytes block;
    bool* pFlag;  // the flag the block sets; nullptr: none
};

// The upgrade counts only its own replies; the database tool's packets are garbage to it.
TEST(IsdnUpgradeClassifier, TakesOnlyTheUpgradesReplies) {
    SimBytes dataPc(1036, 0);
    dataPc[0] = SIM_STX;
    dataPc[1] = SIM_SVC_UPGRADE;
    dataPc[2] = 0x15;
    dataPc[1035] = SIM_ETX;
    const ClassifyCase cases[] = {
        {"START_ACK of the upgrade", {2, 0x10, 0x17, 1, 0x11, 3}, &g_bGotStartAck},
        {"START_ACK of an upload", {2, 0x10, 0x17, 1, 0x12, 3}, nullptr},
        {"DATABASE_RES", {2, 0x10, 0x22, 8, 0, 0, 0, 0, 0, 0, 4, 0, 3}, nullptr},
        {"DATA_PC from the system", dataPc, nullptr},
        {"DATA_ACK of the last packet", {2, 0x11, 0x16, 4, 0, 0, 0, 5, 3}, &g_bGotDataAck},
        {"DATA_NACK of the last packet", {2, 0x11, 0x17, 4, 0, 0, 0, 5, 3}, &g_bGotDataNack},
        {"DATA_ACK of another packet", {2, 0x11, 0x16, 4, 0, 0, 0, 4, 3}, nullptr},
        {"CHECKSUM_ACK of the image", {2, 0x11, 0x11, 1, 0x11, 3}, &g_bGotChecksumAck},
        {"CHECKSUM_NACK of the boot ROM", {2, 0x11, 0x12, 1, 0x10, 3}, nullptr},
        {"RESTART_ACK 0x10", {2, 0x11, 0x14, 1, 0x10, 3}, &g_bGotRestartAck},
        {"RESTART_ACK 0x11", {2, 0x11, 0x14, 1, 0x11, 3}, nullptr},
        {"FLASH_UP_ACK", {2, 0x11, 0x19, 3}, &g_bGotFlashUpAck},
        {"FLASH_UP_ACK of the upload class", {2, 0x12, 0x19, 3}, nullptr},
    };
    g_bySessionService = SVC_UPGRADE;
    for (const ClassifyCase& c : cases) {
        SCOPED_TRACE(c.szName);
        ISDN_ResetReplies();
        g_ReceiveQueue.Reset(16384);
        g_nChecksumId = 0x11;
        g_nRestartId = 0x10;
        const uint8_t abLast[4] = {0, 0, 0, 5};
        std::copy(std::begin(abLast), std::end(abLast), g_abLastPacketNumber);
        std::copy(c.block.begin(), c.block.end(), g_abRxBlock);
        g_nRxBlockLength = c.block.size();
        ISDN_ClassifyUpgradePacket();
        for (bool* pFlag : {&g_bGotStartAck, &g_bGotDataAck, &g_bGotDataNack, &g_bGotChecksumAck,
                            &g_bGotChecksumNack, &g_bGotRestartAck, &g_bGotFlashUpAck, &g_bGotDatabaseRes,
                            &g_bGotData}) {
            EXPECT_EQ(*pFlag, pFlag == c.pFlag);
        }
        EXPECT_EQ(g_ReceiveQueue.GetCount(), 0);
    }
    g_ReceiveQueue.Reset(kReceiveQueueSize);
}

}  // namespace
