// lrzsz's sz to our receiver over a pty pair. `sz -e` sends the ZSINIT our receiver insists on
// (a hex header with a CRC-16 sub-packet, which the receiver reads past).
#include <gtest/gtest.h>

#include "links/JobState.h"
#include "tests/transfer/SerialPeerFixture.h"

namespace {

class LrzszReceiveTest : public SerialPeerTest {
protected:
    // A database file whose block region holds other bytes than the ones sz will send.
    void PrepareDatabaseFile(uint32_t dwOffset, uint32_t dwSize) {
        m_original = RandomBytes(dwOffset + dwSize + 777, 11);
        m_dbFile = m_dir / "download.usr";
        WriteWholeFile(m_dbFile, m_original);
        SetBlock(dwOffset, dwSize);
    }

    std::filesystem::path m_dbFile;
    Bytes m_original;
};

TEST_F(LrzszReceiveTest, BlockIsWrittenAtItsOffsetAndNothingAroundIt) {
    constexpr uint32_t dwOffset = 176 + 4096;
    constexpr uint32_t dwSize = 1 << 20;
    PrepareDatabaseFile(dwOffset, dwSize);
    const Bytes block = RandomBytes(dwSize, 12);
    WriteWholeFile(m_peerDir / "system.db", block);

    StartPeer({"sz", "-e", "-q", "system.db"});
    ZmodemResult result;
    result.szFileName = "untouched";
    EXPECT_EQ(RunTransfer(TransferDirection::Receive, m_dbFile, result), 0);
    int nStatus = -1;
    if (WaitForPeer(10000, nStatus)) {
        EXPECT_EQ(nStatus, 0) << m_peer.Stderr();
    }

    Bytes expected = m_original;
    std::copy(block.begin(), block.end(), expected.begin() + dwOffset);
    const Bytes written = ReadWholeFile(m_dbFile);
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected);
    EXPECT_EQ(result.dwBytes, dwSize);
    EXPECT_EQ(result.szFileName, m_dbFile.string());
}

TEST_F(LrzszReceiveTest, SzRecoveryAfterLineDamageFailsCleanly) {
    // After our ZRPOS, sz ends its first sub-packet with ZCRCW and then sends a new ZDATA header,
    // which this receiver does not take after a ZCRCW: the transfer must fail, never succeed with a
    // block that is wrong or short.
    constexpr uint32_t dwOffset = 176;
    constexpr uint32_t dwSize = 64 * 1024;
    PrepareDatabaseFile(dwOffset, dwSize);
    WriteWholeFile(m_peerDir / "system.db", RandomBytes(dwSize, 13));
    m_link.CorruptFromPeerAt(20000);

    StartPeer({"sz", "-e", "-q", "system.db"});
    ZmodemResult result;
    // Time-outs of 0.5 s instead of 3.5 s: the outcome, not the wait, is under test.
    EXPECT_EQ(RunTransfer(TransferDirection::Receive, m_dbFile, result, 20000, 100), -5);
    EXPECT_LT(result.dwBytes, dwSize);
    // A receiver that gives up sends nothing more; sz is left waiting and is stopped here.
    m_peer.Kill();
}

}  // namespace
