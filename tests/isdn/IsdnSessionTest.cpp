#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ctime>
#include <functional>
#include <span>
#include <string>

#include "isdn/CapiMessage.h"
#include "isdn/IsdnReplies.h"
#include "isdn/IsdnSettings.h"
#include "isdn/IsdnTransfer.h"
#include "isdn/IsdnResults.h"
#include "links/DbFileHeader.h"
#include "links/JobState.h"
#include "links/Numbering.h"
#include "links/StatusLog.h"
#include "platform/ProfileKeys.h"
#include "sim/SimImage.h"
#include "sim/SimIsdnSystem.h"
#include "sim/SimProtocol.h"
#include "tests/isdn/IsdnSessionFixture.h"
#include "tests/support/TextFiles.h"

namespace {

class IsdnSessionTest : public IsdnSessionFixture {
public:
    using IsdnFixture::m_controller;
    using IsdnSessionFixture::DbFile;
    using IsdnSessionFixture::ProtocolText;

    // Whether any of the four password bytes, in that order, stands in the text.
    static bool HoldsPassword(const std::string& strText) {
        return strText.find(std::string(std::begin(kPassword), std::end(kPassword))) != std::string::npos;
    }

    // DATA_B3_REQs put since the case began.
    int DataB3Requests() const {
        int n = 0;
        for (size_t i = m_nPutsBefore; i < m_driver.Puts().size(); ++i) {
            n += m_driver.Puts()[i][4] == CAPI_DATA_B3 && m_driver.Puts()[i][5] == CAPI_REQ ? 1 : 0;
        }
        return n;
    }
    // An upload file of the system's model that ends inside the first block.
    void WriteShortUploadFile() { WriteUploadFile(SimPseudoRandomBytes(0x1000, 5)); }
    static size_t Count(const std::string& strText, const std::string& strPart) {
        size_t nCount = 0;
        for (size_t n = strText.find(strPart); n != std::string::npos; n = strText.find(strPart, n + 1)) {
            ++nCount;
        }
        return nCount;
    }
    void ExpectProtocolLines(std::initializer_list<const char*> lines) const {
        const std::string strProtocol = ProtocolText();
        for (const char* szLine : lines) {
            EXPECT_NE(strProtocol.find(szLine), std::string::npos) << szLine;
        }
    }
    // The system answers through this hook, which sees each block the PC sends first.
    void OnBlock(std::function<void(const SimBytes&)> seen) {
        m_controller.answer = [this, seen, answer = m_systemAnswer](const SimBytes& block) {
            seen(block);
            return answer(block);
        };
    }
    // Blocks of the system pass through change on their way to the PC.
    void ChangeAnswers(std::function<void(std::vector<SimBytes>&)> change) {
        m_controller.answer = [change, answer = m_systemAnswer](const SimBytes& block) {
            std::vector<SimBytes> blocks = answer(block);
            change(blocks);
            return blocks;
        };
    }
    // When START_REQ reaches the system, make puts something else at the DB file's path.
    void ReplaceDbFileAtStart(std::function<void(const std::filesystem::path&)> make) {
        OnBlock([this, make](const SimBytes& block) {
            if (IsNego(block, SIM_START_REQ)) {
                std::filesystem::remove(DbFile());
                make(DbFile());
            }
        });
    }
    // A row's set-up: the system never answers this negotiation request.
    static std::function<void(IsdnSessionTest&)> Unanswered(uint8_t byType) {
        return [byType](IsdnSessionTest& t) { t.m_system.faults.unansweredRequests = {{SIM_CLASS_NEGO, byType}}; };
    }
    static bool IsNego(const SimBytes& block, uint8_t byType) {
        return block.size() >= 3 && block[1] == SIM_CLASS_NEGO && block[2] == byType;
    }
    CSimCapiController m_noControllers{0};
    CSimCapiDriver m_noControllerDriver{m_noControllers};
    std::function<std::vector<SimBytes>(const SimBytes&)> m_systemAnswer = m_controller.answer;
    size_t m_nPutsBefore = 0;
    Clock::TimePoint m_tCaseStart;
    double CaseSeconds() const { return SecondsSince(m_tCaseStart); }
};

TEST_F(IsdnSessionTest, WholeTkx70DownloadThenUploadOfTheChangedFile) {
    ASSERT_EQ(RunJob(1), 0);
    ExpectFileMatchesImage();
    EXPECT_EQ(FileFlag1(), kFlag1Whole);
    EXPECT_TRUE(m_system.Record().bServiceEnded);
    EXPECT_EQ(m_system.Record().byServiceEndService, SVC_DOWNLOAD);
    EXPECT_EQ(m_system.Record().byRestartFlag, 0);
    EXPECT_EQ(g_strVersion.Get(), m_system.strVersion);
    EXPECT_EQ(g_nTotalRetries, 0);
    EXPECT_EQ(g_dwCurrentBytes.load(), m_dwDBSize.load());
    const std::string strDownload = ProtocolText();
    EXPECT_NE(strDownload.find("\n DB Up/Downloading  succeeded \n"), std::string::npos);
    EXPECT_NE(strDownload.find("---------- Program Status : Exit ----------"), std::string::npos);

    // Upload another database, asking for the restart.
    Bytes body = SimPseudoRandomBytes(FileBytes().size() - DB_HEADER_SIZE, 99);
    WriteUploadFile(body);
    ASSERT_EQ(RunJob(0, 1), 0);
    ExpectFileMatchesImage();
    EXPECT_EQ(m_system.Record().byServiceEndService, SVC_UPLOAD);
    EXPECT_EQ(m_system.Record().byRestartFlag, 1);
    EXPECT_EQ(FileFlag1(), kFlag1Whole);
    EXPECT_EQ(g_dwCurrentBytes.load(), m_dwDBSize.load());

    // The password went to the system and nowhere else.
    EXPECT_TRUE(m_system.Record().abPassword == Bytes(std::begin(kPassword), std::end(kPassword)))
        << "the system got another password";
    EXPECT_FALSE(HoldsPassword(ProtocolText()));
    EXPECT_FALSE(HoldsPassword(PacketLogText()));
    EXPECT_FALSE(HoldsPassword(ReadText(TraceFilePath())));
    for (const std::string& strLine : m_frontEnd.MonitorLines()) {
        EXPECT_FALSE(HoldsPassword(strLine)) << Hex(strLine);
    }
}

TEST_F(IsdnSessionTest, TheProtocolFileHoldsNoPasswordAtTheMostDetailedTraceLevel) {
    g_IsdnSettings.nTraceLevel = 0;
    ASSERT_EQ(RunJob(1), 0);
    const std::string strProtocol = ProtocolText();
    EXPECT_NE(strProtocol.find("DATA_B3_REQ"), std::string::npos);
    EXPECT_FALSE(HoldsPassword(strProtocol));
}

TEST_F(IsdnSessionTest, AReplyBeforeItsConfirmationCounts) {
    // The controller hands the system's answer to each block over before the block's DATA_B3_CONF.
    m_controller.faults.bDataBeforeConf = true;
    ASSERT_EQ(RunJob(1), 0);
    ExpectFileMatchesImage();
    EXPECT_EQ(g_nTotalRetries, 0);
    WriteUploadFile(SimPseudoRandomBytes(FileBytes().size() - DB_HEADER_SIZE, 3));
    ASSERT_EQ(RunJob(0), 0);
    ExpectFileMatchesImage();
    EXPECT_EQ(g_nTotalRetries, 0);
}

struct FaultCase {
    const char* szName;
    int nUpDownSelect;
    std::function<void(IsdnSessionTest&)> setUp;
    int nResult;
    const char* szProtocolText;  // a line the protocol file must hold ("" none)
    std::function<void(IsdnSessionTest&)> check = nullptr;
};

// Faults that the session survives or ends with its result code; downloads that survive must still
// produce the whole file, and the progress count must end at the bytes written.
TEST_F(IsdnSessionTest, FaultsEndWithTheirResultCode) {
    const FaultCase cases[] = {
        {"service refused", 1, [](auto& t) { t.m_system.faults.bServiceNack = true; }, ERROR_SERVICE_NACK, ""},
        {"wrong password", 1, [](auto& t) { t.m_system.abPassword = {'x', 'x', 'x', 'x'}; }, ERROR_PASSWORD_NACK,
         "Received PASSWORD_NACK\n"},
        {"packet fail on the service request", 1,
         [](auto& t) { t.m_system.faults.packetFailOnce = {uint8_t(SIM_SERVICE_REQ)}; }, 0, ""},
        {"oversize DATABASE_RES", 1, [](auto& t) { t.m_system.faults.bOversizeDatabaseRes = true; },
         ERROR_DISC_NEGOTIATION, "ERROR : Reading from temporary buffer error\n"},
        {"download: wrong sum", 1, [](auto& t) { t.m_system.faults.badSumPacket = 3; }, 0, "ERROR : checksum error\n"},
        {"download: duplicate", 1, [](auto& t) { t.m_system.faults.duplicatePacket = 5; }, 0,
         "Warn : last data was received again\n"},
        {"download: out of order", 1, [](auto& t) { t.m_system.faults.outOfOrderPacket = 6; }, 0,
         "Warn : wrong order of data was received\n"},
        {"download: the system goes quiet", 1, [](auto& t) { t.m_system.faults.silentFromPacket = 4; }, TIMEOUT_CAPI,
         "ERROR : CAPI Timeout(ERROR_TIMEOUT_RESP). Return TIMEOUT_CAPI.",
         [](auto& t) {
             // Packet 3 acknowledged once when it came, then again after each of three time-outs.
             const auto& acks = t.m_system.Record().acksReceived;
             EXPECT_EQ(std::count(acks.begin(), acks.end(), 3u), 4);
         }},
        // The doubled packet's second copy waits in the queue behind the first: it must be taken at
        // once, not after a wait for a packet that this system sends only once.
        {"download: a packet comes twice, the system answers each acknowledgement once", 1,
         [](auto& t) {
             t.m_system.faults.doubledPacket = 5;
             t.m_system.faults.bAnswerOnlyNewAcks = true;
         },
         0, "Warn : last data was received again\n",
         [](auto& t) {
             EXPECT_EQ(Count(t.ProtocolText(), "Warn : last data was received again\n"), 1u);
             EXPECT_EQ(g_nTotalRetries, 0);
         }},
        {"download: line cleared", 1, [](auto& t) { t.m_system.faults.clearCallAtPacket = 9; },
         ERROR_DISC_TRANSMISSION, "ERROR : Disconnection while sending DATA_ACK or DATA_NACK\n"},
        {"upload: line cleared", 0, [](auto& t) { t.m_system.faults.clearCallAtPacket = 9; },
         ERROR_DISC_TRANSMISSION, ""},
        // Packet 2 goes four times, each with two resends inside its DATA_ACK wait.
        {"upload: no DATA_ACK", 0, [](auto& t) { t.m_system.faults.silentFromPacket = 2; }, ERROR_RETRY_FAILED,
         " No response from TKX-900 !!\n",
         [](auto& t) {
             EXPECT_EQ(t.m_system.Record().nDataPackets, 2 + 12);
             // Twelve waits of 5 s, each a second short at most.
             EXPECT_GE(t.CaseSeconds(), 12 * 4.0);
             EXPECT_LE(t.CaseSeconds(), 12 * 5.0 + 1);
         }},
        {"upload: the file ends inside the block", 0, [](auto& t) { t.WriteShortUploadFile(); }, ERROR_FILE_SIZE,
         "ERROR : The file holds only 4096 of the block's ",
         [](auto& t) { EXPECT_EQ(t.m_system.Record().nDataPackets, 0) << "no byte of the block goes"; }},
        {"upload: every packet refused", 0, [](auto& t) { t.m_system.faults.bNackEveryPacket = true; },
         ERROR_RETRY_FAILED, " NACK received !!\n"},
        {"LISTEN_CONF with an error Info", 1, [](auto& t) { t.m_controller.faults.confInfo[CAPI_LISTEN] = 0x2002; },
         0, "Error: Info != 0 in LISTEN_CONF in function Handle_Confirmation"},
        {"CAPI refuses the registration", 1, [](auto& t) { SetCapiDriver(&t.m_noControllerDriver); },
         ERROR_CAPI_REGISTER, "",
         [](auto& t) {
             EXPECT_FALSE(std::filesystem::exists(t.m_dir.Path() / "Trace")) << "no protocol file, no packet log";
         }},
        {"the protocol file cannot be made", 1,
         [](auto& t) { t.beforeJob = [&t] { std::ofstream(t.m_dir.Path() / "Trace") << "a file"; }; },
         ERROR_PROTOCOL_FILE, ""},
        {"the packet log cannot be made", 1,
         [](auto& t) {
             t.beforeJob = [&t] {
                 // The files are named after the wall clock's second: the next few are taken.
                 const std::time_t tNow = std::time(nullptr);
                 for (std::time_t tSecond = tNow; tSecond < tNow + 4; ++tSecond) {
                     std::tm local{};
                     localtime_r(&tSecond, &local);
                     char szName[32];
                     std::snprintf(szName, sizeof szName, "Remote%02d%02d%02d.001", local.tm_hour, local.tm_min,
                                   local.tm_sec);
                     std::filesystem::create_directories(t.m_dir.Path() / "Trace" / szName);
                 }
             };
         },
         ERROR_PACKET_LOG_FILE, "\n Output file open error : a \n",
         [](auto& t) { t.ExpectProtocolLines({" Program terminated by file open error !!\n"}); }},
        {"the DB file cannot be opened for the block", 1,
         [](auto& t) { t.ReplaceDbFileAtStart([](const auto& path) { std::filesystem::create_directory(path); }); },
         ERROR_FILE_OPEN, "\n First BIN file open error : ",
         [](auto& t) { t.ExpectProtocolLines({" Program terminated by file open error !!\n"}); }},
        // A packet whose data cannot be written ends the download: the file would lack it.
        {"download: the DB file cannot be written", 1,
         [](auto& t) {
             t.ReplaceDbFileAtStart([](const auto& path) { std::filesystem::create_symlink("/dev/full", path); });
         },
         ERROR_FILE_OPEN, "ERROR : Writing packet "},
        {"no LISTEN_CONF", 1, [](auto& t) { t.m_controller.faults.noConfFor = {CAPI_LISTEN}; }, ERROR_LISTEN,
         "\nERROR : Retry count overflow\n",
         [](auto& t) {
             // Six periods of 5 s, each a second short at most.
             EXPECT_GE(t.CaseSeconds(), 6 * 4.0);
             EXPECT_LE(t.CaseSeconds(), 6 * 5.0 + 1);
         }},
        {"no number to dial", 1, [](auto&) { g_strDestination.Set("12a"); }, ERROR_CONNECT_SETUP,
         " Cannot find a free channel\n",
         [](auto& t) { t.ExpectProtocolLines({" Connection Setup Phase failed\n", " Program aborted\n"}); }},
        {"the B channel never comes up", 1, [](auto& t) { t.m_controller.faults.bNoB3Active = true; },
         ERROR_CONNECT_TIMEOUT, "\nERROR : Retry count overflow\n",
         [](auto& t) {
             // Three periods of 10 s, then the hang-up.
             EXPECT_GE(t.CaseSeconds(), 3 * 9.0);
             EXPECT_LE(t.CaseSeconds(), 3 * 10.0 + 1 + 6);
         }},
        {"the called party is busy", 1, [](auto& t) { t.m_controller.faults.wCallClearedReason = 0x3491; },
         ERROR_CONNECT_DISCONNECTED, "\nERROR : Abnormal line disconnection\n"},
        {"PASSWORD_REQ unanswered", 1, Unanswered(SIM_PASSWORD_REQ),
         ERROR_SERVICE_NEGOTIATION, "ERROR : No response for PASSWORD_REQ\n",
         [](auto& t) {
             t.ExpectProtocolLines({"ERROR : Failed serviced negotiation because of password mismatch\n"});
             EXPECT_EQ(t.DataB3Requests(), 3) << "the password request and its two resends";
         }},
        {"SERVICE_REQ unanswered", 1, Unanswered(SIM_SERVICE_REQ),
         ERROR_SERVICE_NEGOTIATION, "ERROR : No response for SERVICE_REQ\n",
         [](auto& t) { t.ExpectProtocolLines({"ERROR : Failed service negotiation\n"}); }},
        {"no DATA_B3_CONF", 1, [](auto& t) { t.m_controller.faults.noConfFor = {CAPI_DATA_B3}; }, TIMEOUT_CAPI,
         "ERROR : CAPI Timeout while sending PASSWORD_REQ\n",
         [](auto& t) {
             t.ExpectProtocolLines({"ERROR : Failed serviced negotiation because of password mismatch\n"});
             EXPECT_EQ(t.DataB3Requests(), 1) << "a confirmation wait sends nothing again";
         }},
        {"download: no DATA_B3_CONF in the data phase", 1,
         [](auto& t) {
             // From the DATA_NACK that asks for the first packet on.
             t.OnBlock([&t](const SimBytes& block) {
                 if (block.size() >= 3 && block[1] == SIM_SVC_DOWNLOAD) {
                     t.m_controller.faults.noConfFor = {CAPI_DATA_B3};
                 }
             });
         },
         TIMEOUT_CAPI, "ERROR : CAPI Timeout while sending DATA_ACK or DATA_NACK\n"},
        {"VERSION_REQ unanswered", 1, Unanswered(SIM_VERSION_REQ),
         ERROR_NO_RESPONSE, "ERROR : No VERSION_INF from TKX-900\n",
         [](auto& t) { t.ExpectProtocolLines({"ERROR : Failed version request\n"}); }},
        {"DATABASE_INF unanswered", 1, Unanswered(SIM_DATABASE_INF),
         ERROR_NO_RESPONSE, "ERROR : Failed database information\n"},
        {"START_REQ unanswered", 1, Unanswered(SIM_START_REQ),
         ERROR_NO_RESPONSE, "ERROR : No START_ACK from TKX-900\n",
         [](auto& t) { t.ExpectProtocolLines({"ERROR : Failed service start\n"}); }},
        {"the line goes during the service request", 1,
         [](auto& t) { t.m_system.faults.clearCallAtRequest = {{SIM_CLASS_NEGO, SIM_SERVICE_REQ}}; },
         ERROR_DISC_NEGOTIATION, "ERROR : Disconnection while sending SERVICE_REQ\n",
         [](auto& t) { t.ExpectProtocolLines({"ERROR : Failed service negotiation\n"}); }},
        // The data length is refused like a bad sum: the packet is asked for again.
        {"download: a data length over 1024", 1,
         [](auto& t) {
             t.ChangeAnswers([bDone = false](std::vector<SimBytes>& blocks) mutable {
                 for (SimBytes& b : blocks) {
                     if (!bDone && b.size() == 1036 && b[2] == 0x15 && b[6] == 2) {
                         b[7] = 0x04;
                         b[8] = 0x01;
                         const uint16_t wSum = SimDataPcSum(b);
                         b[1033] = uint8_t(wSum >> 8);
                         b[1034] = uint8_t(wSum);
                         bDone = true;
                     }
                 }
             });
         },
         0, "ERROR : data length 1025 of packet 2 exceeds 1024\n",
         [](auto& t) {
             const auto& nacks = t.m_system.Record().nacksReceived;
             EXPECT_EQ(std::count(nacks.begin(), nacks.end(), 2u), 1);
         }},
        {"model mismatch", 1, [](auto& t) { t.m_system.strVersion = ForeignVersionText(SYS_TKX70); },
         ERROR_CHECK_FAILED, "ERROR : Failed version request\n",
         [](auto& t) {
             EXPECT_FALSE(t.m_frontEnd.MessageBoxes().empty());
             EXPECT_NE(g_strVersion.Get(), t.m_system.strVersion) << "a refused system's version is not kept";
             EXPECT_EQ(t.DataB3Requests(), 3) << "password, service, version and nothing after";
         }},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.szName);
        IsdnSessionTest& t = *this;
        m_system.faults = SimIsdnFaults{};
        m_controller.faults = SimCapiFaults{};
        m_controller.answer = m_systemAnswer;
        SetCapiDriver(&m_driver);
        beforeJob = nullptr;
        g_strDestination.Set("123");
        // A download starts from no file, so that what it leaves is its own.
        std::filesystem::remove_all(DbFile());
        m_system.strVersion = FindSimModel(SYS_TKX70)->szVersion;
        m_system.abPassword.assign(std::begin(kPassword), std::end(kPassword));
        if (c.nUpDownSelect == 0) {
            WriteUploadFile(SimPseudoRandomBytes(0x80000, 17));
        }
        c.setUp(t);
        m_system.ClearRecord();
        m_nPutsBefore = m_driver.Puts().size();
        m_tCaseStart = m_clock.Now();
        EXPECT_EQ(RunJob(c.nUpDownSelect), c.nResult);
        if (*c.szProtocolText != 0) {
            const std::string strProtocol = ProtocolText();
            EXPECT_NE(strProtocol.find(c.szProtocolText), std::string::npos)
                << strProtocol.substr(strProtocol.size() > 3000 ? strProtocol.size() - 3000 : 0);
        }
        // A failure never ends the service: the system sees the line go.
        EXPECT_EQ(m_system.Record().bServiceEnded, c.nResult == 0);
        if (c.check) {
            c.check(t);
        }
        EXPECT_LE(g_dwCurrentBytes.load(), m_dwDBSize.load());
        if (c.nResult == 0 && c.nUpDownSelect == 1) {
            ExpectFileMatchesImage();
            EXPECT_EQ(g_dwCurrentBytes.load(), m_dwDBSize.load());
        }
        if (c.nResult != 0 && c.nUpDownSelect == 1 && c.nResult != ERROR_CHECK_FAILED &&
            c.nResult != ERROR_SERVICE_NACK && c.nResult != ERROR_PASSWORD_NACK) {
            EXPECT_EQ(FileFlag1() & kFlag1Whole, 0) << "a failed download leaves Flag1 clear";
        }
        ExpectNothingLeftRunning();
    }
    SetCapiDriver(&m_driver);
}

// A download that loses the line while it acknowledges a packet again after a time-out ends inside
// its run of time-outs. The next job still has all of its time-outs in a row: three, the fourth
// ends a download; a packet that comes starts the run again.
TEST_F(IsdnSessionTest, ADownloadCutOffAfterATimeOutLeavesTheNextJobAllItsTimeOuts) {
    // The number of a DATA_PC from the system, and of the PC's DATA_ACK (behind its LEN byte).
    const auto IsDataPc = [](const SimBytes& b, uint32_t dwNumber) {
        return b.size() == 1036 && b[2] == 0x15 && ReadSimBigEndian32(std::span(b).subspan(3, 4)) == dwNumber;
    };
    const auto IsDataAck = [](const SimBytes& b, uint32_t dwNumber) {
        return b.size() >= 8 && b[1] == SIM_SVC_DOWNLOAD && b[2] == 0x16 &&
               ReadSimBigEndian32(std::span(b).subspan(4, 4)) == dwNumber;
    };

    // Packet 5 never comes: after the time-out the PC acknowledges packet 4 again, and the line
    // goes as that acknowledgement arrives.
    m_system.faults.silentFromPacket = 5;
    OnBlock([&](const SimBytes& block) {
        const auto& acks = m_system.Record().acksReceived;
        if (IsDataAck(block, 4) && std::count(acks.begin(), acks.end(), 4u) == 1) {
            m_controller.ClearCall(0x3490);
        }
    });
    ASSERT_EQ(RunJob(1), ERROR_DISC_TRANSMISSION);
    ExpectProtocolLines({"ERROR : CAPI Timeout(ERROR_TIMEOUT_RESP). Retry_count = 1\n",
                         "ERROR : Disconnection while sending DATA_ACK or DATA_NACK\n"});

    // The next download: packet 3 is lost once, then packet 7 three times in a row; the copies
    // after them come. Only the time-outs in a row count towards the fourth.
    m_system.faults = SimIsdnFaults{};
    m_system.ClearRecord();
    ChangeAnswers([&, nLost3 = 0, nLost7 = 0](std::vector<SimBytes>& blocks) mutable {
        std::erase_if(blocks, [&](const SimBytes& b) {
            return (IsDataPc(b, 3) && nLost3++ < 1) || (IsDataPc(b, 7) && nLost7++ < 3);
        });
    });
    ASSERT_EQ(RunJob(1), 0);
    ExpectFileMatchesImage();
    ExpectProtocolLines({"ERROR : CAPI Timeout(ERROR_TIMEOUT_RESP). Retry_count = 3\n"});
    const auto& acks = m_system.Record().acksReceived;
    EXPECT_EQ(std::count(acks.begin(), acks.end(), 2u), 1 + 1) << "packet 2 acknowledged again after its time-out";
    EXPECT_EQ(std::count(acks.begin(), acks.end(), 6u), 1 + 3) << "packet 6 acknowledged again after each time-out";
}

TEST_F(IsdnSessionTest, WithoutAStartUpDirectoryTheTraceGoesUnderTheDataDirectory) {
    const CScopedTraceLocation noStartUpDir("", "12161510");
    const CScopedEnv dataHome("XDG_DATA_HOME", (m_dir.Path() / "data").string());
    ASSERT_EQ(RunJob(1), 0);
    const std::filesystem::path folder = m_dir.Path() / "data" / "TKX Applications";
    int nFiles = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        EXPECT_EQ(entry.path().filename().string().rfind("Remote", 0), 0u) << entry.path();
        ++nFiles;
    }
    EXPECT_EQ(nFiles, 2) << "the protocol file and the packet log";
    // The run's own trace file went to the current directory, as without a start-up directory.
    std::filesystem::remove(TraceFilePath());
}

TEST_F(IsdnSessionTest, WithoutCapiTheJobEndsAtOnceWithoutFiles) {
    CSimCapiDriver absent(m_controller, false);
    SetCapiDriver(&absent);
    EXPECT_EQ(RunJob(1), ERROR_CAPI_NOT_INSTALLED);
    EXPECT_FALSE(std::filesystem::exists(m_dir.Path() / "Trace"));
    EXPECT_EQ(absent.Registrations(), 0);
}

TEST_F(IsdnSessionTest, ABlockLookupThatFailsFailsTheJob) {
    // A range row with no block table: nothing can be sent, so the job must not report success.
    EXPECT_EQ(RunJob(1, 0, 7), ERROR_CHECK_FAILED);
    EXPECT_FALSE(m_system.Record().bServiceEnded);
    EXPECT_EQ(m_driver.Releases(), 1);
}

TEST_F(IsdnSessionTest, TheUserAbortsADownloadTheSystemNeverAnswers) {
    // The first packet is asked for again after every wait, until the user gives up.
    m_system.faults.bSilentDownload = true;
    auto systemAnswer = m_controller.answer;
    m_controller.answer = [&](const SimBytes& block) {
        auto answer = systemAnswer(block);
        if (m_system.Record().nDataNacksForFirst == 5) {
            g_bUserAbort.store(true);
        }
        return answer;
    };
    const Clock::TimePoint tStart = m_clock.Now();
    EXPECT_EQ(RunJob(1), ERROR_DISC_TRANSMISSION);
    EXPECT_EQ(m_system.Record().nDataNacksForFirst, 5);
    EXPECT_FALSE(m_controller.CallUp());
    // Four waits of two 5 s periods each passed before the abort.
    EXPECT_GE(SecondsSince(tStart), 4 * 2 * 4.0);
    EXPECT_EQ(FileFlag1(), 0);
}

}  // namespace
