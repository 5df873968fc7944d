// The system's frame reader and builder, without a line: what the PC sends is cut into frames by
// the packet table's shapes, noise is dropped, and a stray STX never hides a later frame.
#include <gtest/gtest.h>

#include "sim/SimProtocol.h"
#include "tests/sim/SimTestClient.h"

namespace {

struct ReadCase {
    const char* szName;
    Bytes abInput;
    // Each expected frame as class, type and data; what stays pending afterwards.
    std::vector<SimFrame> expected;
    size_t nPendingAfter;
};

std::string Describe(const SimFrame& frame) {
    return Printable({frame.bClass, frame.bType}) + " /" + Printable(frame.abData);
}

}  // namespace

TEST(SimFrameReader, CutsFramesByTheirShape) {
    const Bytes abPasswordWithEtx{0x02, 0x10, 0x18, 0x04, '1', 0x03, 0x02, '4', 0x03};
    const ReadCase cases[] = {
        {"a frame without data", kFrameVersionReq, {{0x10, 0x14, {}}}, 0},
        {"a password request without a password", kFramePasswordReqNone, {{0x10, 0x18, {}}}, 0},
        {"ETX and STX inside the data do not end the frame", abPasswordWithEtx, {{0x10, 0x18, {'1', 0x03, 0x02, '4'}}}, 0},
        {"noise before the frame is dropped", {'x', 0x03, 0x0D, 0x02, 0x10, 0x14, 0x03}, {{0x10, 0x14, {}}}, 0},
        {"two frames in one piece come one by one",
         {0x02, 0x10, 0x14, 0x03, 0x02, 0xFF, 0x10, 0x02, 0x12, 0x01, 0x03},
         {{0x10, 0x14, {}}, {0xFF, 0x10, {0x12, 0x01}}},
         0},
        {"an STX of no known class is dropped and the scan goes on", {0x02, 0x41, 0x02, 0x10, 0x14, 0x03}, {{0x10, 0x14, {}}}, 0},
        {"a frame without data that does not end is dropped", {0x02, 0x10, 0x14, 0x02, 0x10, 0x14, 0x03}, {{0x10, 0x14, {}}}, 0},
        {"a frame whose LEN end is no ETX is dropped",
         {0x02, 0x10, 0x11, 0x01, 0x12, 0x55, 0x02, 0x10, 0x16, 0x01, 0x12, 0x03},
         {{0x10, 0x16, {0x12}}},
         0},
        {"an unfinished frame stays pending", {0x02, 0x10, 0x21, 0x08, 0x01, 0x00}, {}, 6},
        {"an unknown type of a known class ends at an ETX in its fourth byte", {0x02, 0x10, 0x77, 0x03}, {{0x10, 0x77, {}}}, 0},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.szName);
        CSimFrameReader reader;
        reader.Append(c.abInput);
        for (const SimFrame& want : c.expected) {
            const auto got = reader.Next();
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(Describe(*got), Describe(want));
        }
        EXPECT_FALSE(reader.Next().has_value());
        EXPECT_EQ(reader.PendingCount(), c.nPendingAfter);
    }
}

TEST(SimFrameReader, JoinsAFrameThatComesInPieces) {
    CSimFrameReader reader;
    const Bytes abFrame = FrameDatabaseInf(0x01000000, 0x80000);
    for (size_t i = 0; i + 1 < abFrame.size(); ++i) {
        reader.Append(std::span(abFrame).subspan(i, 1));
        EXPECT_FALSE(reader.Next().has_value()) << "after byte " << i;
    }
    reader.Append(std::span(abFrame).last(1));
    const auto frame = reader.Next();
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(Describe(*frame), Describe({0x10, 0x21, {0x01, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00}}));
}

TEST(SimFrameReader, GivesUpAPartialFrameSoTheNextOneIsRead) {
    // A stray STX with a LEN that promises more bytes than ever come would hold every later frame.
    CSimFrameReader reader;
    reader.Append(Bytes{0x02, 0x10, 0x11, 0xF0});
    reader.Append(kFrameVersionReq);
    EXPECT_FALSE(reader.Next().has_value());
    ASSERT_TRUE(reader.HasPartialFrame());
    reader.DropPartialFrame();
    const auto frame = reader.Next();
    ASSERT_TRUE(frame.has_value());
    EXPECT_TRUE(frame->Is(0x10, 0x14));
}

TEST(SimFrameBuilder, BuildsTheSystemsFramesAsThePacketTableSpellsThem) {
    const uint8_t abService[] = {0x12};
    const uint8_t abVersion[] = {'Q', 'V'};
    EXPECT_EQ(Printable(BuildSimFrame(0x10, 0x10)), Printable(kFrameNegoStart));
    EXPECT_EQ(Printable(BuildSimFrame(0x10, 0x12, abService)), Printable(FrameServiceAck(0x12)));
    EXPECT_EQ(Printable(BuildSimFrame(0x10, 0x15, abVersion)), Printable(FrameVersionInf("QV")));
    std::vector<uint8_t> abAddressAndSize;
    AppendSimBigEndian32(abAddressAndSize, 0x01000000);
    AppendSimBigEndian32(abAddressAndSize, 0x80000);
    EXPECT_EQ(Printable(BuildSimFrame(0x10, 0x22, abAddressAndSize)), Printable(FrameDatabaseRes(0x01000000, 0x80000)));
    EXPECT_EQ(ReadSimBigEndian32(abAddressAndSize), 0x01000000u);
}
