// The negotiation on the serial link, against a scripted system: what the PC sends byte for byte,
// the shared attempt counter, the model and file checks with their message boxes, the profile
// values, and the database file it prepares.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "links/DbFileHeader.h"
#include "links/Frames.h"
#include "links/JobState.h"
#include "links/Negotiation.h"
#include "links/Numbering.h"
#include "links/SerialPackets.h"
#include "links/SystemChecks.h"
#include "platform/FrontEnd.h"
#include "platform/ProfileKeys.h"
#include "tests/links/SerialTestSupport.h"

namespace {

const std::string kTkx70Version = "QV66P-A1.20";
const Bytes kNegoStart = NegoFrame(TYPE_NEGO_START);
const Bytes kPasswordAck = NegoFrame(TYPE_PASSWORD_ACK);
const Bytes kPasswordNack = NegoFrame(TYPE_PASSWORD_NACK);

Bytes ServiceAck(uint8_t byService) { return NegoFrame(TYPE_SERVICE_ACK, {byService}); }

// A database file: a valid header holding the version text, and some image bytes.
void WriteDbFile(const std::filesystem::path& path, const std::string& strVersion, bool bValidMagic = true) {
    Bytes file(DB_HEADER_SIZE + 64, 0x5A);
    std::fill(file.begin(), file.begin() + DB_HEADER_SIZE, 0);
    std::copy(strVersion.begin(), strVersion.end(), file.begin() + kDbHeaderLayout.version.nOffset);
    if (bValidMagic) {
        std::copy(std::begin(DB_HEADER_MAGIC), std::end(DB_HEADER_MAGIC), file.begin() + kDbHeaderLayout.magic.nOffset);
    }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
}

Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class NegotiationTest : public SerialLinkFixture {
protected:
    void SetUp() override {
        SerialLinkFixture::SetUp();
        // Left over from an earlier block: a successful negotiation starts the range afresh.
        g_nBlockNumber.store(1);
        m_dwDBSize.store(0x80000);
        g_dwDBFileOffset.store(176);
    }

    // The exchange of a system that answers everything, up to VERSION_INF with the text.
    void ScriptAnsweringSystem(const std::string& strVersion) {
        const uint8_t byService = ServiceCodeOf(g_nUpDownSelect.load());
        m_io.Arrive(kNegoStart);
        m_io.Expect(BuildPasswordReq(kTestPassword), {kPasswordAck});
        m_io.Expect(BuildServiceReq(byService), {ServiceAck(byService)});
        m_io.Expect(BuildVersionReq(), {VersionInfFrame(strVersion)});
    }

    bool Profiled(const ProfileIntKey& key) { return m_profile.Profile().Has(key.szSection, key.szKey); }

    std::vector<MessageBoxRequest> Boxes() const { return m_frontEnd.MessageBoxes(); }
};

TEST_F(NegotiationTest, ADownloadNegotiatesAndReplacesTheFileWithAFreshHeader) {
    g_nUpDownSelect.store(1);
    WriteDbFile(FilePath("job.usr"), "old", true);
    ScriptAnsweringSystem(kTkx70Version);

    EXPECT_TRUE(SERIAL_Negotiate(m_link));
    EXPECT_EQ(m_io.ScriptLeft(), 0u);
    EXPECT_TRUE(m_io.Unscripted().empty());
    EXPECT_TRUE(LinesInOrder({"Nego_start was received", "..Password is being confirmed", " : Password was confirmed",
                              "..Up/down Service is being requested", " : Up/down Service was confirmed",
                              "..Version is being requested", " : Got version [QV66P-A1.20]",
                              "Success to make DB header file"}));
    EXPECT_EQ(g_strVersion.Get(), kTkx70Version);
    EXPECT_EQ(ReadProfileInt(kProfDBSizeType, -1), 0);
    EXPECT_FALSE(Profiled(kProfVersionType));
    EXPECT_EQ(g_nBlockNumber.load(), 0);
    EXPECT_EQ(m_dwDBSize.load(), 0u);
    EXPECT_EQ(g_dwDBFileOffset.load(), 0u);

    const Bytes file = ReadFile(FilePath("job.usr"));
    ASSERT_EQ(file.size(), static_cast<size_t>(DB_HEADER_SIZE));
    EXPECT_EQ(std::string(file.begin() + 16, file.begin() + 16 + kTkx70Version.size()), kTkx70Version);
    EXPECT_EQ(HexOf(Bytes(file.begin() + 36, file.begin() + 44)), "01 00 00 00 00 08 00 00");
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(NegotiationTest, AnUploadOfAFittingFileNegotiates) {
    WriteDbFile(FilePath("job.usr"), "QV67P-A1.10");
    ScriptAnsweringSystem(kTkx70Version);
    EXPECT_TRUE(SERIAL_Negotiate(m_link));
    EXPECT_TRUE(HasLine("Selected DB file has valid header..."));
    EXPECT_TRUE(Boxes().empty());
    // An upload leaves the file as it is.
    EXPECT_EQ(ReadFile(FilePath("job.usr")).size(), static_cast<size_t>(DB_HEADER_SIZE + 64));
}

TEST_F(NegotiationTest, ASystemWithoutNegoStartIsStillNegotiatedWith) {
    m_io.Expect(BuildPasswordReq(kTestPassword), {kPasswordAck});
    m_io.Expect(BuildServiceReq(SVC_UPLOAD), {ServiceAck(SVC_UPLOAD)});
    m_io.Expect(BuildVersionReq(), {VersionInfFrame(kTkx70Version)});
    WriteDbFile(FilePath("job.usr"), kTkx70Version);
    EXPECT_TRUE(SERIAL_Negotiate(m_link));
    EXPECT_TRUE(LinesInOrder({": Fail to receive NEGO_START", "..Password is being confirmed"}));
}

TEST_F(NegotiationTest, ANackEndsTheStepAtOnce) {
    struct Case {
        const char* szName;
        Bytes passwordReply;
        Bytes serviceReply;
        std::string strLastLine;
        size_t nWrites;
    };
    const std::vector<Case> cases = {
        {"wrong password", kPasswordNack, {}, " : Password-confirming fail!", 1},
        {"refused service", kPasswordAck, NegoFrame(TYPE_SERVICE_NACK, {SVC_UPLOAD}), " : Service-confirming fail!", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        CScriptedSerialIo io;
        CSerialLink link(io, kTestAccessWord);
        g_abRecvBuffer.Clear();
        io.Arrive(kNegoStart);
        io.Expect(BuildPasswordReq(kTestPassword), {c.passwordReply});
        io.Expect(BuildServiceReq(SVC_UPLOAD), {c.serviceReply});
        EXPECT_FALSE(SERIAL_Negotiate(link));
        EXPECT_EQ(io.Writes().size(), c.nWrites);
        EXPECT_EQ(Lines().back(), c.strLastLine);
    }
}

TEST_F(NegotiationTest, ARequestGoesOutThreeTimesAtMost) {
    // NEGO_START came: three PASSWORD_REQ without an answer end the step.
    m_io.Arrive(kNegoStart);
    EXPECT_FALSE(SERIAL_Negotiate(m_link));
    EXPECT_EQ(m_io.Writes(), std::vector<Bytes>(3, BuildPasswordReq(kTestPassword)));
    EXPECT_EQ(ElapsedMs(), 3 * 5000);
}

TEST_F(NegotiationTest, AMissingNegoStartCountsAsTheFirstUnansweredWait) {
    // One attempt counter serves every wait: after the missing NEGO_START two silent password
    // waits are the third and end the step.
    EXPECT_FALSE(SERIAL_Negotiate(m_link));
    EXPECT_EQ(m_io.Writes(), std::vector<Bytes>(2, BuildPasswordReq(kTestPassword)));
}

TEST_F(NegotiationTest, AReplyResetsTheAttemptCounter) {
    // Two unanswered VERSION_REQ after answered password and service, then the answer.
    m_io.Arrive(kNegoStart);
    m_io.Expect(BuildPasswordReq(kTestPassword), {kPasswordAck});
    m_io.Expect(BuildServiceReq(SVC_UPLOAD), {ServiceAck(SVC_UPLOAD)});
    m_io.Expect(BuildVersionReq());
    m_io.Expect(BuildVersionReq());
    m_io.Expect(BuildVersionReq(), {VersionInfFrame(kTkx70Version)});
    WriteDbFile(FilePath("job.usr"), kTkx70Version);
    EXPECT_TRUE(SERIAL_Negotiate(m_link));
    EXPECT_EQ(m_io.ScriptLeft(), 0u);
}

TEST_F(NegotiationTest, AStrayOrShortFrameCostsOneAttempt) {
    m_io.Arrive(kNegoStart);
    m_io.Expect(BuildPasswordReq(kTestPassword), {NegoFrame(TYPE_START_ACK, {SVC_UPLOAD})});
    m_io.Expect(BuildPasswordReq(kTestPassword), {kPasswordAck});
    m_io.Expect(BuildServiceReq(SVC_UPLOAD), {NegoFrame(TYPE_SERVICE_ACK, {})});  // 5 bytes: too short
    m_io.Expect(BuildServiceReq(SVC_UPLOAD), {ServiceAck(SVC_UPLOAD)});
    m_io.Expect(BuildVersionReq(), {VersionInfFrame(kTkx70Version)});
    WriteDbFile(FilePath("job.usr"), kTkx70Version);
    EXPECT_TRUE(SERIAL_Negotiate(m_link));
    EXPECT_EQ(m_io.ScriptLeft(), 0u);
}

TEST_F(NegotiationTest, AnotherModelIsShownInABoxAndWritesNothing) {
    int nBoxesWhileWaiting = 0;
    m_frontEnd.SetMessageBoxHandler([&](const MessageBoxRequest&) {
        // The step waits for the user's answer: nothing more goes out meanwhile.
        nBoxesWhileWaiting = static_cast<int>(m_io.Writes().size());
        return IDOK;
    });
    ScriptAnsweringSystem("QV30P-A1.20");
    EXPECT_FALSE(SERIAL_Negotiate(m_link));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].strText, "This is not TKX-70 system. Select the proper system again");
    EXPECT_EQ(Boxes()[0].nStyle, static_cast<unsigned>(MB_OK | MB_ICONHAND));
    EXPECT_EQ(nBoxesWhileWaiting, 3);
    EXPECT_EQ(m_io.Writes().size(), 3u);
    EXPECT_FALSE(Profiled(kProfDBSizeType));
    EXPECT_FALSE(std::filesystem::exists(FilePath("job.usr")));
}

TEST_F(NegotiationTest, AFileOfTheOtherEditionIsRefusedAfterTheProfileIsWritten) {
    WriteProfileInt(kProfSystemType, SYS_TKX900);
    WriteDbFile(FilePath("job.usr"), "QV30P-A1.20");
    ScriptAnsweringSystem("QV80P-C1.20");
    EXPECT_FALSE(SERIAL_Negotiate(m_link));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].strText, "This is TKX-900 Hotel system. Select the Hotel file again");
    EXPECT_EQ(ReadProfileInt(kProfDBSizeType, -1), 1);
}

TEST_F(NegotiationTest, AnUploadNeedsAReadableValidHeader) {
    struct Case {
        const char* szName;
        bool bMakeFile;
        bool bValidMagic;
        std::string strLine;
    };
    const std::vector<Case> cases = {
        {"bad magic", true, false, "Selected DB file doesn't have valid header !!"},
        {"no file", false, false, "Selected DB file doesn't have valid header !!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        std::filesystem::remove(FilePath("job.usr"));
        if (c.bMakeFile) {
            WriteDbFile(FilePath("job.usr"), kTkx70Version, c.bValidMagic);
        }
        CScriptedSerialIo io;
        CSerialLink link(io, kTestAccessWord);
        g_abRecvBuffer.Clear();
        io.Arrive(kNegoStart);
        io.Expect(BuildPasswordReq(kTestPassword), {kPasswordAck});
        io.Expect(BuildServiceReq(SVC_UPLOAD), {ServiceAck(SVC_UPLOAD)});
        io.Expect(BuildVersionReq(), {VersionInfFrame(kTkx70Version)});
        EXPECT_FALSE(SERIAL_Negotiate(link));
        EXPECT_EQ(Lines().back(), c.strLine);
    }
}

// Passes everything on to the test's front end; when the negotiation has found the file's header
// valid, the file is cut short on disk before its version text is read (another program wrote it).
class CFileCuttingFrontEnd final : public CFrontEnd {
public:
    CFileCuttingFrontEnd(CFrontEnd& inner, std::filesystem::path file) : m_inner(inner), m_file(std::move(file)) {
        SetFrontEnd(this);
    }
    ~CFileCuttingFrontEnd() override { SetFrontEnd(&m_inner); }

    void Notify(FrontEndNotification notification) override {
        if (notification.kind == NotificationKind::MonitorLine &&
            notification.strText == "Selected DB file has valid header...") {
            std::filesystem::resize_file(m_file, 20);
        }
        m_inner.Notify(std::move(notification));
    }
    int AskMessageBox(const MessageBoxRequest& request) override { return m_inner.AskMessageBox(request); }

private:
    CFrontEnd& m_inner;
    const std::filesystem::path m_file;
};

TEST_F(NegotiationTest, AnUploadWhoseVersionTextCannotBeReadIsNotSentUnchecked) {
    WriteDbFile(FilePath("job.usr"), kTkx70Version);
    ScriptAnsweringSystem(kTkx70Version);
    CFileCuttingFrontEnd cutter(m_frontEnd, FilePath("job.usr"));
    EXPECT_FALSE(SERIAL_Negotiate(m_link));
    EXPECT_TRUE(LinesInOrder({"Selected DB file has valid header...", "Selected DB file can't be read !!"}));
    EXPECT_EQ(Lines().back(), "Selected DB file can't be read !!");
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(NegotiationTest, TheFileVersionReaderFailsOnAFileItCannotRead) {
    std::string strText = "untouched";
    EXPECT_FALSE(ReadDbFileVersionText(FilePath("missing.usr").string(), strText));
    std::ofstream(FilePath("short.usr"), std::ios::binary) << std::string(20, 'x');
    EXPECT_FALSE(ReadDbFileVersionText(FilePath("short.usr").string(), strText));

    WriteDbFile(FilePath("full.usr"), "QV66P-A1.20");
    ASSERT_TRUE(ReadDbFileVersionText(FilePath("full.usr").string(), strText));
    EXPECT_EQ(strText, "QV66P-A1.20");
    WriteDbFile(FilePath("long.usr"), "QV66P-A1.20-XYZWV");  // 17 characters: the field keeps 16
    ASSERT_TRUE(ReadDbFileVersionText(FilePath("long.usr").string(), strText));
    EXPECT_EQ(strText, "QV66P-A1.20-XYZW");
}

TEST_F(NegotiationTest, TheVersionTextDecidesTheProfileValuesOfATkx500) {
    struct Case {
        std::string strVersion;
        int nVersionType;
        int nDbSizeType;
    };
    const std::vector<Case> cases = {{"QV90P-1.20", 0, 0}, {"QV91P-C.20", 1, 1}};
    WriteProfileInt(kProfSystemType, SYS_TKX500);
    g_nUpDownSelect.store(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strVersion);
        CScriptedSerialIo io;
        CSerialLink link(io, kTestAccessWord);
        g_abRecvBuffer.Clear();
        io.Arrive(kNegoStart);
        io.Expect(BuildPasswordReq(kTestPassword), {kPasswordAck});
        io.Expect(BuildServiceReq(SVC_DOWNLOAD), {ServiceAck(SVC_DOWNLOAD)});
        io.Expect(BuildVersionReq(), {VersionInfFrame(c.strVersion)});
        EXPECT_TRUE(SERIAL_Negotiate(link));
        EXPECT_EQ(ReadProfileInt(kProfVersionType, -1), c.nVersionType);
        EXPECT_EQ(ReadProfileInt(kProfDBSizeType, -1), c.nDbSizeType);
        // The header follows the DB Size Type just written: TKX-500 0x90000 or 0xB0000.
        CDbFileHeader header;
        EXPECT_EQ(header.m_dwMaxDBSize, c.nDbSizeType == 0 ? 0x90000u : 0xB0000u);
    }
}

TEST_F(NegotiationTest, NoPasswordSendsAnEmptyPasswordReq) {
    g_abAdminPassword.Set(AdminPassword{});
    m_io.Arrive(kNegoStart);
    m_io.Expect({0x02, 0x10, 0x18, 0x00, 0x03}, {kPasswordNack});
    EXPECT_FALSE(SERIAL_Negotiate(m_link));
    EXPECT_EQ(m_io.ScriptLeft(), 0u);
}

TEST_F(NegotiationTest, AnotherLinksTraitsChangeItsTextsAndItsDbSizeRule) {
    CTcpLikeTestLink link(m_link);
    WriteDbFile(FilePath("job.usr"), "QV66P-C1820");
    m_io.Expect(BuildPasswordReq(kTestPassword), {kPasswordAck});
    m_io.Expect(BuildServiceReq(SVC_UPLOAD), {ServiceAck(SVC_UPLOAD)});
    m_io.Expect(BuildVersionReq(), {VersionInfFrame("QV66P-C1820")});
    EXPECT_TRUE(Negotiate(link, kDbNegotiation));
    EXPECT_TRUE(LinesInOrder({": Fail to receive NEGO_START.", "..Up/Download Service is being requested",
                              " : Up/Download Service was confirmed"}));
    // 'C' at 6 and '8' at 8: the TCP rule's 2 (the serial rule would write 1).
    EXPECT_EQ(ReadProfileInt(kProfDBSizeType, -1), 2);

    link.m_bLost = true;
    EXPECT_FALSE(Negotiate(link, kDbNegotiation));
    EXPECT_EQ(Lines().back(), "Socket was closed");
}

TEST_F(NegotiationTest, ADroppedModemCallEndsTheStepBeforeAnythingGoes) {
    WriteProfileInt(kProfConnectionType, CONN_MODEM);
    g_bCallConnected.store(false);
    m_io.Arrive(kNegoStart);
    EXPECT_FALSE(SERIAL_Negotiate(m_link));
    EXPECT_TRUE(m_io.Writes().empty());
}

}  // namespace
