#include <gtest/gtest.h>

#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "isdn/DataPcPacket.h"
#include "isdn/IsdnReplies.h"
#include "isdn/IsdnTransfer.h"
#include "isdn/ProtocolOutput.h"
#include "links/JobState.h"
#include "tests/support/ScopedGlobals.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextFiles.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(DataPcPacketTest, TheSumCoversHeaderAndDataAndIsStoredHighByteFirst) {
    Bytes data(1024);
    std::iota(data.begin(), data.end(), uint8_t(0));
    DataPcPacket packet;
    BuildDataPc(packet, 0x13, 0x01020304, data.data(), data.size());
    const uint8_t* p = packet.abBytes;
    const unsigned nSum = std::accumulate(p, p + 1033, 0u) % 65536;
    EXPECT_EQ(Bytes(p, p + 9), (Bytes{0x02, 0x13, 0x15, 0x01, 0x02, 0x03, 0x04, 0x04, 0x00}));
    EXPECT_EQ(p[1033], nSum >> 8);
    EXPECT_EQ(p[1034], nSum & 0xFF);
    EXPECT_EQ(p[1035], 0x03);

    // A wrong sum and a data length beyond 1024 are both refused.
    Bytes bad(p, p + kDataPcSize);
    bad[1034] ^= 1;
    EXPECT_EQ(CheckDataPc(bad.data()), DataPcCheck::BadChecksum);
    Bytes longer(p, p + kDataPcSize);
    longer[7] = 0x04;
    longer[8] = 0x01;
    const unsigned nLongerSum = std::accumulate(longer.begin(), longer.begin() + 1033, 0u) % 65536;
    longer[1033] = uint8_t(nLongerSum >> 8);
    longer[1034] = uint8_t(nLongerSum);
    EXPECT_EQ(CheckDataPc(longer.data()), DataPcCheck::BadLength);

    uint8_t abAck[kDataAckSentSize];
    BuildDataAck(abAck, 0x12, false, 7);
    EXPECT_EQ(Bytes(abAck, abAck + kDataAckSentSize), (Bytes{0x02, 0x12, 0x17, 0x04, 0x00, 0x00, 0x00, 0x07}));
}

// An upload's packets of one block, read from the file: full packets, then the rest with zeros behind.
TEST(DataPcPacketTest, ABlockGoesInPacketsOfAtMost1024BytesTheLastPadded) {
    struct Case {
        uint32_t dwBlockSize;
        std::vector<unsigned> lengths;
        bool bShortLine;
    };
    for (const Case& c : {Case{2500, {1024, 1024, 452}, true}, Case{2048, {1024, 1024}, false}}) {
        SCOPED_TRACE(c.dwBlockSize);
        CTempDir dir;
        const CScopedTraceLocation trace(dir.Path().string(), "12161550");
        ASSERT_TRUE(OpenProtocolFile((dir.Path() / "p").string()));
        // The file holds more than the block: the block's end, not the file's, cuts the last packet.
        Bytes file(4096, 0xA5);
        FILE* pFile = std::fopen((dir.Path() / "db").c_str(), "w+b");
        ASSERT_NE(pFile, nullptr);
        std::fwrite(file.data(), 1, file.size(), pFile);
        std::rewind(pFile);
        g_pIsdnDbFile = pFile;
        m_dwDBSize.store(c.dwBlockSize);
        g_dwCurrentBytes.store(0);
        g_bySessionService = 0x12;
        for (size_t i = 0; i < c.lengths.size(); ++i) {
            g_nPacketNumber = uint32_t(i);
            ISDN_BuildDataPc();
            EXPECT_EQ(DataPcLength(g_abFrame), c.lengths[i]);
            EXPECT_EQ(DataPcNumber(g_abFrame), i);
            EXPECT_EQ(CheckDataPc(g_abFrame), DataPcCheck::Good);
            for (size_t k = 9 + c.lengths[i]; k < 1033; ++k) {
                ASSERT_EQ(g_abFrame[k], 0) << "byte " << k;
            }
            g_dwCurrentBytes.fetch_add(c.lengths[i]);
        }
        g_pIsdnDbFile = nullptr;
        std::fclose(pFile);
        CloseProtocolFile();
        const bool bShortLine = ReadText(dir.Path() / "p.prt").find(" Block length does not match\n") != std::string::npos;
        EXPECT_EQ(bShortLine, c.bShortLine);
        g_dwCurrentBytes.store(0);
        m_dwDBSize.store(0);
    }
}

}  // namespace
