// The numbers of the "File Transferring" window: the percent bar's range, position and text, the
// field each engine notification writes and the elapsed-time text.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "transfer/ui/FileTransferLayout.h"
#include "transfer/ui/PercentModel.h"

namespace {

TEST(PercentModelTest, StartsAtZeroOfOneHundred) {
    const CPercentModel model;
    EXPECT_EQ(model.Range(), 100u);
    EXPECT_EQ(model.Pos(), 0u);
    EXPECT_EQ(model.Text(), "0%");
    EXPECT_EQ(model.DoneWidth(200), 0);
}

TEST(PercentModelTest, PositionsAndTheirText) {
    struct Case {
        uint64_t nRange;
        uint64_t nPos;
        int nWidth;
        const char* szText;
        int nDoneWidth;
    };
    const Case cases[] = {
        {200, 50, 156, "25%", 39},            // the left quarter is done
        {200, 200, 156, "100%", 156},
        {200, 500, 156, "100%", 156},         // above the range: cut to it
        {3, 1, 100, "33%", 33},
        {0, 10, 156, "0%", 0},                // a range of 0 shows 0 % with no done part
        {0x170000, 0x10000, 300, "4%", 13},
        // A large block: pos * 100 and width * pos would overflow 32 bits.
        {0xFFFFFFFFull, 0xFFFFFFF0ull, 1000, "99%", 999},
        {uint64_t{1} << 62, uint64_t{1} << 61, 1000, "50%", 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nPos << " of " << c.nRange);
        CPercentModel model;
        model.SetRange(c.nRange);
        EXPECT_TRUE(model.SetPos(c.nPos));
        EXPECT_EQ(model.Text(), c.szText);
        EXPECT_EQ(model.DoneWidth(c.nWidth), c.nDoneWidth);
    }
}

TEST(PercentModelTest, TheSamePositionAskedAgainDoesNotRepaint) {
    CPercentModel model;
    model.SetRange(100);
    EXPECT_TRUE(model.SetPos(150));
    EXPECT_EQ(model.Pos(), 100u);
    EXPECT_EQ(model.LastPos(), 150u);
    // Asked for again: nothing to repaint, even though what is shown was cut.
    EXPECT_FALSE(model.SetPos(150));
    EXPECT_TRUE(model.SetPos(100));
    EXPECT_FALSE(model.SetPos(100));
}

TEST(PercentModelTest, SetRangePutsTheBarBackToZero) {
    CPercentModel model;
    model.SetPos(60);
    model.SetRange(1000);
    EXPECT_EQ(model.Pos(), 0u);
    EXPECT_EQ(model.LastPos(), 0u);
    EXPECT_EQ(model.Text(), "0%");
    EXPECT_EQ(model.DoneWidth(100), 0);
    EXPECT_FALSE(model.SetPos(0));
}

TEST(FileTransferLayoutTest, ElapsedTime) {
    EXPECT_EQ(FormatElapsedTime(0), "00:00.00");
    EXPECT_EQ(FormatElapsedTime(59), "00:00.59");
    EXPECT_EQ(FormatElapsedTime(3725), "01:02.05");
    EXPECT_EQ(FormatElapsedTime(360000), "100:00.00");
}

TEST(FileTransferLayoutTest, EveryFieldHasItsOwnVisibleOrHiddenControl) {
    const TransferField fields[] = {
        TransferField::Protocol, TransferField::FileName,      TransferField::FileSize,
        TransferField::Status,   TransferField::Cps,           TransferField::SubPacketLength,
        TransferField::Tried,    TransferField::EstimatedTime, TransferField::Transmitted,
        TransferField::Retries,
    };
    std::set<int> ids;
    for (TransferField field : fields) {
        const int nId = ControlIdOfField(field);
        ASSERT_NE(nId, kNoControlId);
        EXPECT_TRUE(ids.insert(nId).second) << "two fields write control " << nId;
        bool bFound = false;
        for (const TransferControl& control : FileTransferControls()) {
            bFound = bFound || control.nId == nId;
        }
        EXPECT_TRUE(bFound) << "no control " << nId;
    }
    EXPECT_EQ(ControlIdOfField(TransferField::None), kNoControlId);
}

}  // namespace
