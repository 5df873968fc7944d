// The ground of the tests against a scripted peer: a driven clock (time-outs pass at once), a
// memory profile, a headless front end, a scratch directory with the trace file and a database
// file, and the job state of one block.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/Clock.h"
#include "tests/support/HeadlessFrontEnd.h"
#include "tests/support/MemoryProfile.h"
#include "tests/transfer/ScriptedPeer.h"
#include "tests/transfer/SerialPeerFixture.h"
#include "transfer/FileTransfer.h"

class ScriptedTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A database file of nFileSize random bytes whose block is dwSize bytes from dwOffset.
    void MakeDatabaseFile(uint32_t dwOffset, uint32_t dwSize, uint32_t dwFileSize);
    Bytes BlockOf(const Bytes& file) const;
    int Run(CScriptedLink& link, TransferDirection direction, ZmodemResult& result, uint16_t wLinkCode = 0x200);
    // The status lines shown, in order.
    std::vector<std::string> StatusLines() const { return TransferTexts(m_frontEnd, TransferField::Status); }
    bool ShowedStatus(const std::string& strLine) const;
    int CountStatus(const std::string& strLine) const;
    // How often strText came as a whole line of the trace file.
    static int CountTraceLines(const std::string& strText);
    // Empties the trace file, so that what follows can be counted alone.
    static void ClearTraceFile();

    ManualClock m_clock{true};
    CScopedMemoryProfile m_profile;
    CHeadlessFrontEnd m_frontEnd;
    std::filesystem::path m_dir;
    std::filesystem::path m_dbFile;
    Bytes m_original;
    uint32_t m_dwOffset = 0;
    uint32_t m_dwSize = 0;
};
