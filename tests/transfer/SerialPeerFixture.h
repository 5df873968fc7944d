// The ground of the transfer tests that run over a real serial port on a pty pair: a scratch
// directory, a memory profile whose COM1 is the pty, the job state of one block, the open port and
// the serial watch thread in queue mode, as the serial session's data step has them. An lrzsz
// program or a test's own peer runs on the other side.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "links/SerialWatchThread.h"
#include "platform/SerialPort.h"
#include "tests/support/HeadlessFrontEnd.h"
#include "tests/support/LrzszPeer.h"
#include "tests/support/PtyPair.h"
#include "tests/support/MemoryProfile.h"
#include "transfer/FileTransfer.h"

using Bytes = std::vector<uint8_t>;

Bytes RandomBytes(size_t nCount, uint32_t nSeed);
Bytes ReadWholeFile(const std::filesystem::path& path);
void WriteWholeFile(const std::filesystem::path& path, const Bytes& bytes);
// A fresh directory under the test temp directory.
std::filesystem::path MakeScratchDir(std::string strName);

// The last cancel sink the front end was given (nullptr when no transfer view opened).
std::shared_ptr<CTransferCancelSink> LastCancelSink(const CHeadlessFrontEnd& frontEnd);
// The texts of one transfer field, in order.
std::vector<std::string> TransferTexts(const CHeadlessFrontEnd& frontEnd, TransferField field);

class SerialPeerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the peer program in its own scratch directory on the pty's other side.
    void StartPeer(const std::vector<std::string>& argv);
    // Waits for the peer's end; false (and a test failure) when it had to be killed.
    bool WaitForPeer(int timeoutMs, int& nStatus);

    // Runs one transfer as the data step does: queue mode and the watch thread around the runner.
    // A runner that has not returned after timeoutMs is cancelled through the view's sink and the
    // test fails. With nBytePolls, a timed byte read gives up after that many 5 ms polls instead of
    // the serial link's own (for tests whose outcome waits through time-outs).
    int RunTransfer(TransferDirection direction, const std::filesystem::path& dbFile, ZmodemResult& result,
                    int timeoutMs = 20000, int nBytePolls = 0);
    void SetBlock(uint32_t dwOffset, uint32_t dwSize);

    std::filesystem::path m_dir;
    std::filesystem::path m_peerDir;
    CScopedMemoryProfile m_profile;
    CHeadlessFrontEnd m_frontEnd;
    CPtyLink m_link;
    CSerialPort m_port;
    CLrzszPeer m_peer;
};
