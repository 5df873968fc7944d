// The data step over the pty: the test's own lrzsz plays the PC's ZMODEM side. An upload lands in
// the image at the block's place and nowhere else; a download brings exactly the image's block.
#include <fstream>

#include "sim/SimImage.h"
#include "tests/sim/SimFixture.h"

namespace {

constexpr uint32_t kBlockOffset = 0x1000;
constexpr uint32_t kBlockSize = 0x2000;
constexpr TestMs kPeerLimit{40000};  // rz may wait out a lost "OO" at the end of sz on a loaded machine

void WriteFile(const std::filesystem::path& path, const Bytes& abBytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(abBytes.data()), static_cast<std::streamsize>(abBytes.size()));
}

Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace

TEST_F(SimTest, AnUploadBySzLandsInTheImageAtTheBlocksPlace) {
    SimConfig config = BaseConfig();
    config.dwImageSeed = 7;
    StartSim(config);
    const Bytes abBefore = m_pSim->Image();
    ASSERT_EQ(abBefore, SimPseudoRandomBytes(kTestImageSize, 7));

    CTestFolder folder;
    const Bytes abBlock = SimPseudoRandomBytes(kBlockSize, 99);
    WriteFile(folder.Path() / "block.usr", abBlock);

    Negotiate(0x12);
    Exchange(FrameDatabaseInf(kTestBase + kBlockOffset, kBlockSize), FrameDatabaseRes(kTestBase + kBlockOffset, kBlockSize));
    Exchange(FrameStartReq(0x12), FrameStartAck(0x12));
    CTestPeer sz;
    ASSERT_TRUE(sz.Start(m_pSim->Address(), {"sz", "block.usr"}, folder.Path()));
    EXPECT_EQ(sz.Wait(kPeerLimit), 0);
    SendOverAndOut();
    ASSERT_TRUE(m_pSim->WaitForSession([](const SimSessionRecord& r) { return !r.dataSteps.empty(); }, kAnswerWait));
    m_port.Flush();
    Send(FrameServiceEndInf(0x12, 1));
    ASSERT_TRUE(m_pSim->WaitForEndedSessions(1, kAnswerWait));
    const SimSessionRecord record = EndJob();

    ASSERT_EQ(record.dataSteps.size(), 1u);
    const SimDataStep& step = record.dataSteps[0];
    EXPECT_TRUE(step.bCompleted) << step.strOutcome;
    EXPECT_EQ(step.bService, 0x12);
    EXPECT_EQ(step.block, (SimBlock{kTestBase + kBlockOffset, kBlockSize}));
    EXPECT_GT(step.qwBytesFromPc, kBlockSize);
    ASSERT_TRUE(record.serviceEnd.has_value());
    EXPECT_EQ(record.serviceEnd->bRestartFlag, 1);
    EXPECT_FALSE(record.bAccessWordElsewhere);

    Bytes abExpected = abBefore;
    std::copy(abBlock.begin(), abBlock.end(), abExpected.begin() + kBlockOffset);
    EXPECT_TRUE(m_pSim->Image() == abExpected) << "the image differs outside or inside the block";
}

TEST_F(SimTest, ADownloadByRzBringsTheImagesBlock) {
    StartSim(BaseConfig());
    CTestFolder folder;
    Negotiate(0x13);
    Exchange(FrameDatabaseInf(kTestBase + kBlockOffset, kBlockSize), FrameDatabaseRes(kTestBase + kBlockOffset, kBlockSize));
    Exchange(FrameStartReq(0x13), FrameStartAck(0x13));
    CTestPeer rz;
    ASSERT_TRUE(rz.Start(m_pSim->Address(), {"rz", "-b", "-y"}, folder.Path()));
    EXPECT_EQ(rz.Wait(kPeerLimit), 0);
    ASSERT_TRUE(m_pSim->WaitForSession([](const SimSessionRecord& r) { return !r.dataSteps.empty(); }, kAnswerWait));
    m_port.Flush();
    Send(FrameServiceEndInf(0x13, 0));
    ASSERT_TRUE(m_pSim->WaitForEndedSessions(1, kAnswerWait));
    const SimSessionRecord record = EndJob();

    ASSERT_EQ(record.dataSteps.size(), 1u);
    EXPECT_TRUE(record.dataSteps[0].bCompleted) << record.dataSteps[0].strOutcome;
    EXPECT_GT(record.dataSteps[0].qwBytesToPc, kBlockSize);
    const Bytes abReceived = ReadFile(folder.Path() / "database.blk");
    EXPECT_TRUE(abReceived == m_pSim->ReadImage(kTestBase + kBlockOffset, kBlockSize))
        << "received " << abReceived.size() << " bytes";
}

TEST_F(SimTest, AnUploadOfAnotherSizeThanTheBlockLeavesTheImageAlone) {
    StartSim(BaseConfig());
    const Bytes abBefore = m_pSim->Image();
    CTestFolder folder;
    WriteFile(folder.Path() / "short.usr", SimPseudoRandomBytes(kBlockSize - 1, 5));
    Negotiate(0x12);
    Exchange(FrameDatabaseInf(kTestBase, kBlockSize), FrameDatabaseRes(kTestBase, kBlockSize));
    Exchange(FrameStartReq(0x12), FrameStartAck(0x12));
    CTestPeer sz;
    ASSERT_TRUE(sz.Start(m_pSim->Address(), {"sz", "short.usr"}, folder.Path()));
    EXPECT_EQ(sz.Wait(kPeerLimit), 0);
    SendOverAndOut();
    ASSERT_TRUE(m_pSim->WaitForSession([](const SimSessionRecord& r) { return !r.dataSteps.empty(); }, kAnswerWait));
    const SimSessionRecord record = EndJob();
    ASSERT_EQ(record.dataSteps.size(), 1u);
    EXPECT_FALSE(record.dataSteps[0].bCompleted);
    EXPECT_EQ(record.dataSteps[0].strOutcome, "received 8191 bytes, not the block's 8192");
    EXPECT_TRUE(m_pSim->Image() == abBefore);
}

TEST_F(SimTest, ADownloadsSenderStartsItsPauseAfterStartAck) {
    SimConfig config = BaseConfig();
    config.senderStartPause = TestMs(400);
    StartSim(config);
    Negotiate(0x13);
    Exchange(FrameDatabaseInf(kTestBase, kBlockSize), FrameDatabaseRes(kTestBase, kBlockSize));
    Exchange(FrameStartReq(0x13), FrameStartAck(0x13));
    const auto tStartAck = std::chrono::steady_clock::now();
    // sz's first bytes: "rz\r" ahead of its ZRQINIT.
    EXPECT_EQ(Printable(m_port.Read(3, kAnswerWait)), Printable(BytesOf("rz\r")));
    EXPECT_GE(std::chrono::steady_clock::now() - tStartAck, TestMs(380));
    // The PC goes away: the system's sender is ended with the job.
    const SimSessionRecord record = EndJob();
    EXPECT_EQ(record.eEnd, SimSessionEnd::LineClosedByPc);
    ASSERT_EQ(record.dataSteps.size(), 1u);
    EXPECT_EQ(record.dataSteps[0].strOutcome, "the PC closed the line");
}
