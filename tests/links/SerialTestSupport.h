// Test support for the serial link's steps: a port whose far end is a script (what the system
// sends, what the PC must write, byte for byte), and a fixture that runs the steps under a
// ManualClock with a memory profile, a headless front end and a trace file of its own, and checks
// at its end that neither the access word nor the administrator password reached a status line or
// the trace file.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "links/JobState.h"
#include "links/SerialTransport.h"
#include "links/SystemChecks.h"
#include "platform/Clock.h"
#include "tests/support/HeadlessFrontEnd.h"
#include "tests/support/MemoryProfile.h"
#include "tests/support/ScopedGlobals.h"
#include "tests/support/TempDir.h"

using Bytes = std::vector<uint8_t>;

std::string HexOf(const Bytes& bytes);
Bytes BytesOf(const std::string& strText);
Bytes Concat(std::initializer_list<Bytes> parts);

// Frames the system sends.
Bytes SystemFrame(uint8_t byClass, uint8_t byType);
Bytes SystemFrame(uint8_t byClass, uint8_t byType, const Bytes& data);
Bytes NegoFrame(uint8_t byType);
Bytes NegoFrame(uint8_t byType, const Bytes& data);
Bytes VersionInfFrame(const std::string& strVersion);
Bytes DatabaseResFrame(uint32_t dwAddress, uint32_t dwSize);

// The system's side of a serial line, as a script.
class CScriptedSerialIo final : public CSerialIo {
public:
    // The system sends this piece now; each Read hands out at most one piece.
    void Arrive(const Bytes& piece);
    // The PC's next write must be exactly `expected`; the system then sends the replies, each as
    // one piece. Writes behind the script's end are recorded as unscripted.
    void Expect(const Bytes& expected, const std::vector<Bytes>& replies = {});
    // The next n writes fail.
    void FailWrites(int nCount) { m_nFailWrites = nCount; }
    // Every write of exactly these bytes fails.
    void FailWritesOf(const Bytes& bytes) { m_failingWrite = bytes; }
    // Every byte the PC writes comes back before the replies (a system that echoes).
    void SetEcho(bool bEcho) { m_bEcho = bEcho; }

    bool Write(const uint8_t* pBytes, int nCount) override;
    int Read(uint8_t* pBuffer, int nCount) override;
    void PurgeRx() override;

    const std::vector<Bytes>& Writes() const { return m_writes; }  // the writes that went out
    int FailedWrites() const { return m_nFailedWrites; }
    int Reads() const { return m_nReads; }  // reads that found a piece
    int Purges() const { return m_nPurges; }
    size_t ScriptLeft() const { return m_script.size(); }
    size_t PiecesLeft() const { return m_pieces.size(); }
    const std::vector<Bytes>& Unscripted() const { return m_unscripted; }

private:
    struct Step {
        Bytes expected;
        std::vector<Bytes> replies;
    };
    std::deque<Step> m_script;
    std::deque<Bytes> m_pieces;
    std::vector<Bytes> m_writes;
    std::vector<Bytes> m_unscripted;
    int m_nFailWrites = 0;
    Bytes m_failingWrite;
    int m_nFailedWrites = 0;
    int m_nReads = 0;
    int m_nPurges = 0;
    bool m_bEcho = false;
};

// A link with another link's traits, as the TCP link plugs into the shared steps: the serial line's
// sends and reads with the TCP texts, buffer handling and DB Size Type rule, and a switch for its
// link-lost check.
class CTcpLikeTestLink final : public CPacketLink {
public:
    explicit CTcpLikeTestLink(CSerialLink& serial) : m_serial(serial) {}
    bool SendFrame(const std::vector<uint8_t>& frame) override { return m_serial.SendFrame(frame); }
    int ReadPacket(uint8_t* pBuffer, int nSize) override { return m_serial.ReadPacket(pBuffer, nSize); }
    bool IsLinkLost() override { return m_bLost; }
    const CPacketLinkTraits& Traits() const override { return m_traits; }

    bool m_bLost = false;

private:
    CSerialLink& m_serial;
    const CPacketLinkTraits m_traits{
        .szNegoStartMissing = ": Fail to receive NEGO_START.",
        .szServiceRequested = "..Up/Download Service is being requested",
        .szServiceConfirmed = " : Up/Download Service was confirmed",
        .szLinkLost = "Socket was closed",
        .szBlockAddressFormat = "DB Address = 0x%X, DB Size = 0x%X",
        .bClearBuffersAtConfirm = true,
        .bLogMaxBlockNumber = true,
        .pfnDbSizeType = TcpDbSizeType,
        .frameRule = kDbFrameRule,
        .bReceiveQueue = true,
    };
};

inline constexpr char kTestAccessWord[] = "qwerty";
inline const AdminPassword kTestPassword = {'7', '3', '9', '1'};

class SerialLinkFixture : public ::testing::Test {
protected:
    SerialLinkFixture();
    void SetUp() override;
    void TearDown() override;

    std::string TraceText() const;
    std::vector<std::string> Lines() const { return m_frontEnd.MonitorLines(); }
    // Whether the status lines hold these lines one after another (others may stand between).
    bool LinesInOrder(const std::vector<std::string>& expected) const;
    bool HasLine(const std::string& strLine) const;
    long long ElapsedMs() const;
    std::filesystem::path FilePath(const std::string& strName) const { return m_dir.Path() / strName; }

    CScopedMemoryProfile m_profile;
    ManualClock m_clock;
    CScopedClock m_scopedClock{m_clock};
    CTempDir m_dir;
    CScopedTraceLocation m_traceLocation;
    CHeadlessFrontEnd m_frontEnd;
    CScriptedSerialIo m_io;
    CSerialLink m_link{m_io, kTestAccessWord};
    Clock::TimePoint m_tStart;
};
