#include "tests/links/SerialTestSupport.h"

#include "tests/support/TextFiles.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "links/JobState.h"
#include "links/Numbering.h"
#include "links/StatusLog.h"
#include "platform/Format.h"
#include "platform/ProfileKeys.h"

std::string HexOf(const Bytes& bytes) {
    std::string strHex;
    for (const uint8_t by : bytes) {
        strHex += FormatText("%s%02x", strHex.empty() ? "" : " ", by);
    }
    return strHex;
}

Bytes BytesOf(const std::string& strText) { return Bytes(strText.begin(), strText.end()); }

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

Bytes SystemFrame(uint8_t byClass, uint8_t byType) { return {STX, byClass, byType, ETX}; }

Bytes SystemFrame(uint8_t byClass, uint8_t byType, const Bytes& data) {
    // Reserved whole: gcc 12 at -O3 wrongly sees the insert below write past a vector filled to capacity.
    Bytes frame;
    frame.reserve(data.size() + 5);
    frame = {STX, byClass, byType, static_cast<uint8_t>(data.size())};
    frame.insert(frame.end(), data.begin(), data.end());
    frame.push_back(ETX);
    return frame;
}

Bytes NegoFrame(uint8_t byType) { return SystemFrame(CLASS_NEGO, byType); }

Bytes NegoFrame(uint8_t byType, const Bytes& data) { return SystemFrame(CLASS_NEGO, byType, data); }

Bytes VersionInfFrame(const std::string& strVersion) { return NegoFrame(TYPE_VERSION_INF, BytesOf(strVersion)); }

Bytes DatabaseResFrame(uint32_t dwAddress, uint32_t dwSize) {
    Bytes data;
    for (const uint32_t dwValue : {dwAddress, dwSize}) {
        for (int nShift = 24; nShift >= 0; nShift -= 8) {
            data.push_back(static_cast<uint8_t>(dwValue >> nShift));
        }
    }
    return NegoFrame(TYPE_DATABASE_RES, data);
}

void CScriptedSerialIo::Arrive(const Bytes& piece) { m_pieces.push_back(piece); }

void CScriptedSerialIo::Expect(const Bytes& expected, const std::vector<Bytes>& replies) {
    m_script.push_back({expected, replies});
}

bool CScriptedSerialIo::Write(const uint8_t* pBytes, int nCount) {
    const Bytes written(pBytes, pBytes + nCount);
    if (m_nFailWrites > 0 || (!m_failingWrite.empty() && written == m_failingWrite)) {
        m_nFailWrites = std::max(m_nFailWrites - 1, 0);
        ++m_nFailedWrites;
        return false;
    }
    m_writes.push_back(written);
    if (m_bEcho) {
        m_pieces.push_back(written);
    }
    if (m_script.empty()) {
        m_unscripted.push_back(written);
        return true;
    }
    const Step step = m_script.front();
    m_script.pop_front();
    EXPECT_EQ(HexOf(step.expected), HexOf(written)) << "write " << m_writes.size();
    for (const Bytes& reply : step.replies) {
        m_pieces.push_back(reply);
    }
    return true;
}

int CScriptedSerialIo::Read(uint8_t* pBuffer, int nCount) {
    if (m_pieces.empty() || nCount <= 0) {
        return 0;
    }
    Bytes& piece = m_pieces.front();
    const int nTaken = std::min(nCount, static_cast<int>(piece.size()));
    std::copy_n(piece.begin(), nTaken, pBuffer);
    piece.erase(piece.begin(), piece.begin() + nTaken);
    if (piece.empty()) {
        m_pieces.pop_front();
    }
    ++m_nReads;
    return nTaken;
}

void CScriptedSerialIo::PurgeRx() {
    ++m_nPurges;
    m_pieces.clear();
}

SerialLinkFixture::SerialLinkFixture() : m_traceLocation(m_dir.Path().string(), "00000000") {}

void SerialLinkFixture::SetUp() {
    g_abSendBuffer.Reset(20480);
    g_abRecvBuffer.Reset(32768);
    g_ReceiveQueue.Reset(kReceiveQueueSize);
    g_nUpDownSelect.store(0);
    g_nBlockNumber.store(0);
    m_dwDBSize.store(0);
    g_dwDBFileOffset.store(0);
    g_dwTotalBytes.store(0);
    g_bCallConnected.store(true);
    g_abAdminPassword.Set(kTestPassword);
    g_strVersion.Set("Unknown");
    g_strDBFileName.Set(FilePath("job.usr").string());
    WriteProfileInt(kProfConnectionType, CONN_SERIAL);
    WriteProfileInt(kProfSystemType, SYS_TKX70);
    m_tStart = m_clock.Now();
}

void SerialLinkFixture::TearDown() {
    // No secret in any status line or in the trace file.
    const std::string strPasswordText(kTestPassword.begin(), kTestPassword.end());
    const std::vector<std::string> secrets = {kTestAccessWord, HexOf(BytesOf(kTestAccessWord)), strPasswordText,
                                              HexOf(Bytes(kTestPassword.begin(), kTestPassword.end()))};
    const std::string strTrace = TraceText();
    for (const std::string& strSecret : secrets) {
        EXPECT_EQ(strTrace.find(strSecret), std::string::npos) << "trace holds " << strSecret;
        for (const std::string& strLine : Lines()) {
            EXPECT_EQ(strLine.find(strSecret), std::string::npos) << "status line holds " << strSecret;
        }
    }
    g_abAdminPassword.Set(AdminPassword{});
    g_bCallConnected.store(false);
    g_strDBFileName.Set("");
}

std::string SerialLinkFixture::TraceText() const { return ReadText(TraceFilePath()); }

bool SerialLinkFixture::LinesInOrder(const std::vector<std::string>& expected) const {
    return ContainsLinesInOrder(Lines(), expected);
}

bool SerialLinkFixture::HasLine(const std::string& strLine) const { return ContainsLine(Lines(), strLine); }

long long SerialLinkFixture::ElapsedMs() const {
    return std::chrono::duration_cast<Milliseconds>(m_clock.Now() - m_tStart).count();
}
