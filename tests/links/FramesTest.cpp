// The maintenance protocol's frames: what the PC sends byte for byte, the frame length rule, the
// extraction of frames from received bytes, the send buffer's full rule, the version text, the
// file sum and the password-free dumps.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "links/Frames.h"
#include "links/JobState.h"
#include "links/Numbering.h"
#include "links/StatusLog.h"
#include "platform/Format.h"
#include "platform/ToolTraits.h"
#include "tests/support/HeadlessFrontEnd.h"
#include "tests/support/ScopedGlobals.h"
#include "tests/support/TempDir.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string Hex(const Bytes& bytes) {
    std::string strHex;
    for (const uint8_t by : bytes) {
        strHex += FormatText("%s%02x", strHex.empty() ? "" : " ", by);
    }
    return strHex;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// A VERSION_INF frame carrying the text.
Bytes VersionInf(const std::string& strText) {
    Bytes frame = {STX, CLASS_NEGO, TYPE_VERSION_INF, static_cast<uint8_t>(strText.size())};
    frame.insert(frame.end(), strText.begin(), strText.end());
    frame.push_back(ETX);
    return frame;
}

const Bytes kServiceAck = {0x02, 0x10, 0x12, 0x01, 0x12, 0x03};
const Bytes kPasswordAck = {0x02, 0x10, 0x19, 0x03};

// A scratch directory that also receives the run's trace file.
class ScratchDir {
public:
    ScratchDir() : m_traceLocation(m_dir.Path().string(), "00000000") {}
    const std::filesystem::path& Path() const { return m_dir.Path(); }

    std::string TraceText() const {
        std::ifstream file(TraceFilePath());
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

private:
    CTempDir m_dir;
    CScopedTraceLocation m_traceLocation;
};

// ---------------------------------------------------------------------------------------------
// Frames the PC sends

struct SentFrameCase {
    const char* szName;
    Bytes built;
    Bytes expected;
};

TEST(FramesSent, EveryBuilderGivesTheTablesBytes) {
    const SentFrameCase cases[] = {
        {"PASSWORD_REQ with a password", BuildPasswordReq({0x31, 0x32, 0x33, 0x34}),
         {0x02, 0x10, 0x18, 0x04, 0x31, 0x32, 0x33, 0x34, 0x03}},
        {"PASSWORD_REQ without a password", BuildPasswordReq({0x00, 0x00, 0x00, 0x00}),
         {0x02, 0x10, 0x18, 0x00, 0x03}},
        {"PASSWORD_REQ: a first byte 0 means none, whatever follows", BuildPasswordReq({0x00, 0x35, 0x36, 0x37}),
         {0x02, 0x10, 0x18, 0x00, 0x03}},
        {"SERVICE_REQ upload", BuildServiceReq(SVC_UPLOAD), {0x02, 0x10, 0x11, 0x01, 0x12, 0x03}},
        {"SERVICE_REQ upgrade", BuildServiceReq(SVC_UPGRADE), {0x02, 0x10, 0x11, 0x01, 0x11, 0x03}},
        {"VERSION_REQ", BuildVersionReq(), {0x02, 0x10, 0x14, 0x03}},
        {"DATABASE_INF, big-endian", BuildDatabaseInf(0x80123456, 0x0000ABCD),
         {0x02, 0x10, 0x21, 0x08, 0x80, 0x12, 0x34, 0x56, 0x00, 0x00, 0xAB, 0xCD, 0x03}},
        {"START_REQ download", BuildStartReq(SVC_DOWNLOAD), {0x02, 0x10, 0x16, 0x01, 0x13, 0x03}},
        {"CHECKSUM_INF database tool", BuildChecksumInf(SVC_UPLOAD, CHECKSUM_ID_DB, 0xBEEF),
         {0x02, 0x12, 0x10, 0x03, 0x12, 0xBE, 0xEF, 0x03}},
        {"CHECKSUM_INF boot ROM", BuildChecksumInf(SVC_UPGRADE, CHECKSUM_ID_BOOT, 0x0000),
         {0x02, 0x11, 0x10, 0x03, 0x10, 0x00, 0x00, 0x03}},
        {"CHECKSUM_INF image", BuildChecksumInf(SVC_UPGRADE, CHECKSUM_ID_IMAGE, 0x0102),
         {0x02, 0x11, 0x10, 0x03, 0x11, 0x01, 0x02, 0x03}},
        {"RESTART_REQ database tool", BuildRestartReq(SVC_UPLOAD, RESTART_DATA_DB),
         {0x02, 0x12, 0x13, 0x01, 0x11, 0x03}},
        {"RESTART_REQ upgrade tool", BuildRestartReq(SVC_UPGRADE, RESTART_DATA_UPGRADE),
         {0x02, 0x11, 0x13, 0x01, 0x10, 0x03}},
        {"FLASH_UP_REQ", BuildFlashUpReq(), {0x02, 0x11, 0x18, 0x03}},
        {"SERVICE_END_INF with restart", BuildServiceEndInf(SVC_UPLOAD, true),
         {0x02, 0xFF, 0x10, 0x02, 0x12, 0x01, 0x03}},
        {"SERVICE_END_INF without restart", BuildServiceEndInf(SVC_DOWNLOAD, false),
         {0x02, 0xFF, 0x10, 0x02, 0x13, 0x00, 0x03}},
    };
    for (const SentFrameCase& c : cases) {
        EXPECT_EQ(Hex(c.built), Hex(c.expected)) << c.szName;
    }
}

// ---------------------------------------------------------------------------------------------
// The frame length rule and the packet test

struct LengthRuleCase {
    const char* szName;
    Bytes frame;
    bool bComplete;
};

TEST(FramesLengthRule, CompleteExactlyAsTheRuleSays) {
    const LengthRuleCase cases[] = {
        {"NEGO_START, no data", {0x02, 0x10, 0x10, 0x03}, true},
        {"PASSWORD_ACK, no data", kPasswordAck, true},
        {"PASSWORD_NACK, no data", {0x02, 0x10, 0x20, 0x03}, true},
        {"SERVICE_ACK with its byte", kServiceAck, true},
        {"SERVICE_ACK with LEN 0", {0x02, 0x10, 0x12, 0x00, 0x03}, true},
        {"SERVICE_ACK cut to 4 bytes", {0x02, 0x10, 0x12, 0x03}, false},
        {"SERVICE_NACK", {0x02, 0x10, 0x13, 0x01, 0x12, 0x03}, true},
        {"VERSION_INF", VersionInf("V1.2A"), true},
        {"VERSION_INF one byte short of its LEN", {0x02, 0x10, 0x15, 0x03, 0x41, 0x03}, false},
        {"START_ACK", {0x02, 0x10, 0x17, 0x01, 0x12, 0x03}, true},
        {"DATABASE_INF", BuildDatabaseInf(1, 2), true},
        {"DATABASE_RES", {0x02, 0x10, 0x22, 0x08, 0, 0, 0, 1, 0, 0, 0, 2, 0x03}, true},
        {"class 0x10, a type without data that carries some", BuildPasswordReq({1, 2, 3, 4}), false},
        {"CHECKSUM_ACK, class 0x11", {0x02, 0x11, 0x11, 0x01, 0x00, 0x03}, true},
        {"CHECKSUM_NACK, class 0x12", {0x02, 0x12, 0x12, 0x01, 0x00, 0x03}, true},
        {"RESTART_ACK, class 0x13", {0x02, 0x13, 0x14, 0x01, 0x00, 0x03}, true},
        {"DATA_ACK", {0x02, 0x12, 0x16, 0x04, 0, 0, 0, 7, 0x03}, true},
        {"DATA_NACK", {0x02, 0x13, 0x17, 0x04, 0, 0, 0, 7, 0x03}, true},
        {"FLASH_UP_ACK, no data", {0x02, 0x11, 0x19, 0x03}, true},
        {"service class, a type without data", {0x02, 0x12, 0x10, 0x03}, true},
        {"CHECKSUM_INF carries data the rule does not know", BuildChecksumInf(0x12, 0x12, 1), false},
        {"SERVICE_END_INF", BuildServiceEndInf(0x12, true), false},
        {"PACKET_FAIL", {0x02, 0xEE, 0x10, 0x03}, false},
        {"terminal characters", {0x02, 0x14, 0x10, 0x00, 0x01, 0x41, 0x03}, false},
        {"class 0x14 without data", {0x02, 0x14, 0x10, 0x03}, false},
        {"class 0x0F", {0x02, 0x0F, 0x10, 0x03}, false},
        {"three bytes", {0x02, 0x10, 0x10}, false},
    };
    for (const LengthRuleCase& c : cases) {
        EXPECT_EQ(IsCompletePacket(c.frame.data(), static_cast<int>(c.frame.size()), kDbFrameRule), c.bComplete) << c.szName;
    }
}

TEST(FramesLengthRule, IsPacketComparesClassAndType) {
    EXPECT_TRUE(IsPacket(kServiceAck.data(), CLASS_NEGO, TYPE_SERVICE_ACK));
    EXPECT_FALSE(IsPacket(kServiceAck.data(), CLASS_NEGO, TYPE_SERVICE_NACK));
    EXPECT_FALSE(IsPacket(kServiceAck.data(), SVC_UPLOAD, TYPE_SERVICE_ACK));  // same type, other class
}

// ---------------------------------------------------------------------------------------------
// Frame extraction

struct ExtractStep {
    Bytes arriving;  // appended to the receive buffer before the call
    int nResult;
    Bytes frame;     // handed out when nResult > 0
};

struct ExtractCase {
    const char* szName;
    std::vector<ExtractStep> steps;
    Bytes pendingAfter;
};

const Bytes kLongText(60, 'v');  // a 65-byte VERSION_INF
const Bytes kFittingText(59, 'v');  // a 64-byte VERSION_INF

std::vector<ExtractCase> ExtractCases() {
    const Bytes versionWithEtx = VersionInf(std::string("V1\x03X\x03", 5));
    const Bytes tooLong = VersionInf(std::string(kLongText.begin(), kLongText.end()));
    const Bytes fitting = VersionInf(std::string(kFittingText.begin(), kFittingText.end()));
    const Bytes partial = {0x02, 0x10, 0x22, 0x08, 0x00, 0x01};
    return {
        {"garbage before the STX is dropped",
         {{Concat({{0x41, 0x03, 0xFF, 0x10}, kServiceAck}), 6, kServiceAck}},
         {}},
        {"bytes without an STX are dropped", {{{0x41, 0x42, 0x03}, 0, {}}}, {}},
        {"an ETX inside the data does not end the frame", {{versionWithEtx, 10, versionWithEtx}}, {}},
        {"a later STX inside a frame is an ordinary byte",
         {{VersionInf("\x02\x02"), 7, VersionInf("\x02\x02")}},
         {}},
        {"two frames in one read come out one by one",
         {{Concat({kServiceAck, versionWithEtx}), 6, kServiceAck}, {{}, 10, versionWithEtx}, {{}, 0, {}}},
         {}},
        {"a partial frame stays pending until it is whole",
         {{partial, 0, {}}, {{0x00, 0x03, 0x00}, 0, {}},
          {{0x00, 0x00, 0x02, 0x03}, 13, Concat({partial, {0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x03}})}},
         {}},
        {"a frame and the start of the next: the start stays pending, in order",
         {{Concat({kPasswordAck, partial}), 4, kPasswordAck}, {{}, 0, {}}},
         partial},
        {"a frame of exactly the caller's size is handed out", {{fitting, 64, fitting}}, {}},
        {"a 65-byte frame is never handed out: its STX is dropped, then its rest",
         {{Bytes(tooLong.begin(), tooLong.begin() + 4), -1, {}}, {Bytes(tooLong.begin() + 4, tooLong.end()), 0, {}}},
         {}},
        {"more than 64 pending bytes without a frame: give up, only the STX goes",
         {{Concat({{0x02, 0x10, 0x15, 0x50}, Bytes(61, 'x')}), -1, {}}},
         Concat({{0x10, 0x15, 0x50}, Bytes(61, 'x')})},
        {"a noise STX in front of a good frame",
         {{Concat({{0x02}, kServiceAck}), -1, {}}, {{}, 6, kServiceAck}},
         {}},
        {"a frame without data whose end is not ETX, then a good frame",
         {{Concat({{0x02, 0x10, 0x19, 0x05}, kServiceAck}), -1, {}}, {{}, 6, kServiceAck}},
         {}},
        {"a frame with data whose end is not ETX, then a good frame",
         {{Concat({{0x02, 0x10, 0x12, 0x01, 0x12, 0x12}, kPasswordAck}), -1, {}}, {{}, 4, kPasswordAck}},
         {}},
        // Without a checksum, resynchronising on the next STX may find one in the data: here the LEN
        // byte 02 and the two data bytes make a frame of class 0x12 that the waits then drop.
        {"SERVICE_END_INF at the front never completes",
         {{Concat({BuildServiceEndInf(0x12, false), kServiceAck}), -1, {}},
          {{}, 4, {0x02, 0x12, 0x00, 0x03}},
          {{}, 6, kServiceAck}},
         {}},
        {"PACKET_FAIL at the front never completes",
         {{Concat({{0x02, 0xEE, 0x10, 0x03}, kPasswordAck}), -1, {}}, {{}, 4, kPasswordAck}},
         {}},
        {"a lone STX waits for its class", {{{0x02}, 0, {}}}, {0x02}},
        {"a frame with data waits for its LEN", {{{0x02, 0x10, 0x15}, 0, {}}}, {0x02, 0x10, 0x15}},
    };
}

TEST(FramesExtract, TableOfReceivedBytes) {
    for (const ExtractCase& c : ExtractCases()) {
        CSessionBuffer buffer(kDbToolTraits.nRecvBufferSize);
        int nStep = 0;
        for (const ExtractStep& step : c.steps) {
            buffer.Append(step.arriving.data(), static_cast<int>(step.arriving.size()));
            uint8_t abOut[kPacketBufferSize] = {};
            const int nResult = ExtractFrame(buffer, abOut, kPacketBufferSize, kDbFrameRule);
            ASSERT_EQ(nResult, step.nResult) << c.szName << ", step " << nStep;
            if (nResult > 0) {
                EXPECT_EQ(Hex(Bytes(abOut, abOut + nResult)), Hex(step.frame)) << c.szName << ", step " << nStep;
            }
            ++nStep;
        }
        EXPECT_EQ(Hex(buffer.Pending()), Hex(c.pendingAfter)) << c.szName;
    }
}

TEST(FramesExtract, NeverWritesBeyondTheCallersBuffer) {
    const uint8_t kGuard = 0xA5;
    for (const int nMax : {kPacketBufferSize, 8}) {
        CSessionBuffer buffer(kDbToolTraits.nRecvBufferSize);
        const Bytes tooLong = VersionInf(std::string(static_cast<size_t>(nMax - 4), 'v'));  // nMax + 1 bytes
        buffer.Append(tooLong.data(), static_cast<int>(tooLong.size()));
        Bytes out(static_cast<size_t>(nMax) + 16, kGuard);
        EXPECT_EQ(ExtractFrame(buffer, out.data(), nMax, kDbFrameRule), -1) << nMax;
        EXPECT_TRUE(std::all_of(out.begin() + nMax, out.end(), [&](uint8_t by) { return by == kGuard; })) << nMax;
    }
}

TEST(FramesExtract, RefusesAnUnusableOutputBuffer) {
    CSessionBuffer buffer(64);
    buffer.Append(kPasswordAck.data(), static_cast<int>(kPasswordAck.size()));
    uint8_t abOut[3];
    EXPECT_EQ(ExtractFrame(buffer, abOut, 3, kDbFrameRule), -1);
    EXPECT_EQ(ExtractFrame(buffer, nullptr, kPacketBufferSize, kDbFrameRule), -1);
    EXPECT_EQ(Hex(buffer.Pending()), Hex(kPasswordAck));
}

// The control thread appends received bytes while the session thread takes frames out: every frame
// arrives whole and in order.
TEST(FramesExtract, AppendsFromAnotherThreadNeverTearAFrame) {
    CSessionBuffer buffer(kDbToolTraits.nRecvBufferSize);
    constexpr int kFrames = 2000;
    std::thread writer([&] {
        for (int i = 0; i < kFrames; ++i) {
            const Bytes frame = VersionInf(FormatText("V%04d\x03", i));
            for (size_t nSent = 0; nSent < frame.size();) {
                nSent += static_cast<size_t>(buffer.Append(frame.data() + nSent, 1));
            }
        }
    });
    int nReceived = 0;
    bool bTorn = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (nReceived < kFrames && !bTorn && std::chrono::steady_clock::now() < deadline) {
        uint8_t abOut[kPacketBufferSize];
        const int nResult = ExtractFrame(buffer, abOut, kPacketBufferSize, kDbFrameRule);
        if (nResult == 0) {
            std::this_thread::yield();
            continue;
        }
        const Bytes expected = VersionInf(FormatText("V%04d\x03", nReceived));
        bTorn = nResult < 0 || Bytes(abOut, abOut + nResult) != expected;
        EXPECT_FALSE(bTorn) << "frame " << nReceived << ": " << nResult;
        ++nReceived;
    }
    writer.join();
    EXPECT_EQ(nReceived, kFrames);
}

// ---------------------------------------------------------------------------------------------
// The send buffer

class FramesSendBuffer : public ::testing::Test {
protected:
    void SetUp() override { g_abSendBuffer.Reset(16); }
    void TearDown() override { g_abSendBuffer.Reset(GetToolTraits().nSendBufferSize); }

    ScratchDir m_scratch;
    CHeadlessFrontEnd m_frontEnd;
};

TEST_F(FramesSendBuffer, RefusesWhenPendingPlusLengthReachesTheCapacity) {
    const Bytes password = BuildPasswordReq({0x51, 0x52, 0x53, 0x54});  // 9 bytes
    ASSERT_TRUE(AppendSendBuffer(password));
    EXPECT_EQ(g_abSendBuffer.Count(), 9);

    // 9 + 7 reaches 16: refused, nothing appended.
    EXPECT_FALSE(AppendSendBuffer(Bytes(7, 0x0D)));
    EXPECT_EQ(g_abSendBuffer.Count(), 9);

    // 9 + 6 stays below: the buffer then holds capacity - 1 bytes, and nothing more fits.
    EXPECT_TRUE(AppendSendBuffer(Bytes(6, 0x0D)));
    EXPECT_EQ(g_abSendBuffer.Count(), 15);
    EXPECT_FALSE(AppendSendBuffer(Bytes(1, 0x0D)));
    EXPECT_EQ(Hex(g_abSendBuffer.Pending()), Hex(Concat({password, Bytes(6, 0x0D)})));

    // The refusals are the only lines, and they tell nothing of the password.
    EXPECT_EQ(m_frontEnd.MonitorLines(), (std::vector<std::string>{"SendBuffer is full!", "SendBuffer is full!"}));
}

TEST_F(FramesSendBuffer, EachAppendTracesTheNewCountOnlyInTheUpgradeTool) {
    for (const ToolTraits* pTraits : {&kDbToolTraits, &kUpgradeToolTraits}) {
        SCOPED_TRACE(pTraits->szAppTitle);
        CScopedToolTraits tool(*pTraits);
        g_abSendBuffer.Clear();
        ASSERT_TRUE(AppendSendBuffer(Bytes(9, 0x0D)));
        EXPECT_FALSE(AppendSendBuffer(Bytes(7, 0x0D)));  // refused: the count stays
        ASSERT_TRUE(AppendSendBuffer(Bytes(6, 0x0D)));

        const std::string strTrace = m_scratch.TraceText();
        const bool bTraced = pTraits == &kUpgradeToolTraits;
        EXPECT_EQ(strTrace.find("]g_nCountSendBuffer is 9\n") != std::string::npos, bTraced);
        EXPECT_EQ(strTrace.find("]g_nCountSendBuffer is 15\n") != std::string::npos, bTraced);
        EXPECT_EQ(strTrace.find("g_nCountSendBuffer is 16"), std::string::npos);
        EXPECT_EQ(strTrace.find("g_nCountSendBuffer is 9\n"), strTrace.rfind("g_nCountSendBuffer is 9\n"))
            << "a refused append traced the count";
    }
}

TEST_F(FramesSendBuffer, RefusesANegativeLength) {
    const uint8_t by = 0x0D;
    EXPECT_FALSE(AppendSendBuffer(&by, -1));
    EXPECT_EQ(g_abSendBuffer.Count(), 0);
}

// ---------------------------------------------------------------------------------------------
// The version text

struct VersionTextCase {
    const char* szName;
    Bytes frame;
    int nFrameLength;
    bool bCopied;
    std::string strText;
};

TEST(FramesVersionText, CopiesLenBytesAndNeverReadsBeyondTheFrame) {
    const VersionTextCase cases[] = {
        {"a version text", VersionInf("V2.10B"), 11, true, "V2.10B"},
        {"an empty text", VersionInf(""), 5, true, ""},
        {"an ETX inside the text", VersionInf("A\x03" "B"), 8, true, "A\x03" "B"},
        {"LEN beyond the frame", {0x02, 0x10, 0x15, 0xFF, 0x41, 0x03}, 6, false, ""},
        {"LEN beyond the length given", VersionInf("V2.10B"), 10, false, ""},
        {"shorter than a frame with data", {0x02, 0x10, 0x15, 0x03}, 4, false, ""},
    };
    for (const VersionTextCase& c : cases) {
        // Exactly the frame's bytes on the heap, so that a read beyond them is caught.
        const std::unique_ptr<uint8_t[]> pFrame(new uint8_t[c.frame.size()]);
        std::copy(c.frame.begin(), c.frame.end(), pFrame.get());
        int nLength = -1;
        std::string strText = "stale";
        EXPECT_EQ(CopyVersionText(pFrame.get(), c.nFrameLength, nLength, strText), c.bCopied) << c.szName;
        EXPECT_EQ(strText, c.strText) << c.szName;
        EXPECT_EQ(nLength, static_cast<int>(c.strText.size())) << c.szName;
    }
}

// ---------------------------------------------------------------------------------------------
// The file sum

class FramesChecksum : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 5000; ++i) {
            m_content.push_back(static_cast<uint8_t>(0xF0 + i * 7));
        }
        m_strPath = (m_scratch.Path() / "image.bin").string();
        std::ofstream file(m_strPath, std::ios::binary);
        file.write(reinterpret_cast<const char*>(m_content.data()), static_cast<std::streamsize>(m_content.size()));
    }

    uint16_t SumOf(size_t nFrom, size_t nTo) const {
        unsigned nSum = 0;
        for (size_t i = nFrom; i < std::min(nTo, m_content.size()); ++i) {
            nSum += m_content[i];
        }
        return static_cast<uint16_t>(nSum % 65536);
    }

    ScratchDir m_scratch;
    Bytes m_content;
    std::string m_strPath;
};

TEST_F(FramesChecksum, SumsTheStretchAndWrapsAt65536) {
    struct Case {
        uint32_t dwOffset;
        uint32_t dwSize;
        size_t nFrom;
        size_t nTo;
    };
    const Case cases[] = {
        {0, 5000, 0, 5000},     // the whole file, three pieces
        {100, 3000, 100, 3100}, // a stretch across a piece border
        {4000, 2000, 4000, 5000},  // beyond the end: what the file holds
        {6000, 10, 0, 0},       // starts beyond the end: sum 0
        {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        uint16_t wSum = 0xFFFF;
        ASSERT_TRUE(CalcFileChecksum(m_strPath, wSum, c.dwOffset, c.dwSize)) << c.dwOffset << "+" << c.dwSize;
        EXPECT_EQ(wSum, SumOf(c.nFrom, c.nTo)) << c.dwOffset << "+" << c.dwSize;
    }
    unsigned nUnwrapped = 0;
    for (const uint8_t by : m_content) {
        nUnwrapped += by;
    }
    EXPECT_GT(nUnwrapped, 65536u);  // the first case did wrap
}

TEST_F(FramesChecksum, TracesPositionAndSum) {
    uint16_t wSum = 0;
    ASSERT_TRUE(CalcFileChecksum(m_strPath, wSum, 100, 3000));
    const std::string strTrace = m_scratch.TraceText();
    EXPECT_NE(strTrace.find(" FilePosition : 0x64, FileSize : 0xBB8\n"), std::string::npos) << strTrace;
    EXPECT_NE(strTrace.find(FormatText("dwSum(wChecksum) = %04x(%04x)\n", wSum, wSum)), std::string::npos)
        << strTrace;
}

TEST_F(FramesChecksum, FailsOnAFileThatCannotBeOpenedOrRead) {
    uint16_t wSum = 0x1234;
    EXPECT_FALSE(CalcFileChecksum((m_scratch.Path() / "missing.bin").string(), wSum, 0, 10));
    EXPECT_FALSE(CalcFileChecksum(m_scratch.Path().string(), wSum, 0, 10));  // a directory
    EXPECT_EQ(wSum, 0x1234);
}

// ---------------------------------------------------------------------------------------------
// Dumps

struct DumpCase {
    const char* szName;
    Bytes bytes;
    std::string strDump;
};

TEST(FramesDump, ShowsEveryByteButThePasswordWhichItLeavesOut) {
    const DumpCase cases[] = {
        {"a frame without password", BuildVersionReq(), "WriteData[4]: 02 10 14 03"},
        {"PASSWORD_REQ", BuildPasswordReq({0x61, 0x62, 0x03, 0x02}), "WriteData[9]: 02 10 18 04 03"},
        {"PASSWORD_REQ without a password", BuildPasswordReq({0, 0, 0, 0}), "WriteData[5]: 02 10 18 00 03"},
        {"PASSWORD_REQ behind another frame, then a third",
         Concat({BuildServiceReq(0x12), BuildPasswordReq({0x02, 0x10, 0x18, 0x04}), BuildVersionReq()}),
         "WriteData[19]: 02 10 11 01 12 03 02 10 18 04 03 02 10 14 03"},
        {"a dump that ends inside the password", {0x02, 0x10, 0x18, 0x04, 0x61, 0x62},
         "WriteData[6]: 02 10 18 04"},
        {"nothing", {}, "WriteData[0]:"},
    };
    for (const DumpCase& c : cases) {
        EXPECT_EQ(DumpFrameBytes("WriteData", c.bytes.data(), static_cast<int>(c.bytes.size())), c.strDump)
            << c.szName;
    }
}

}  // namespace
