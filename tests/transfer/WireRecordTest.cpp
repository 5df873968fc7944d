// Both directions of ZMODEM held to a recorded exchange with a scripted peer: every byte our engine
// put on the wire, every trace line (without its time stamp) and every text shown in the
// "File Transferring" window. The scripts bring in a damaged sub-packet, so the recovery paths are
// in the record too. A change to the engine that alters any of these shows here.
// TKX_RECORD_WIRE=1 writes the records afresh (only when a change of the exchange is intended).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "links/JobState.h"
#include "links/StatusLog.h"
#include "platform/ProfileKeys.h"
#include "tests/transfer/ScriptedFixture.h"
#include "tests/transfer/ScriptedReceiver.h"
#include "tests/transfer/ScriptedSender.h"

namespace {

const std::filesystem::path kRecordDir = TKX_TRANSFER_TEST_DATA;

std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The trace file's lines without their "[hh:mm:ss.mmm]" stamps.
std::string TraceWithoutStamps(const std::filesystem::path& path) {
    std::istringstream trace(FileBytes(path));
    std::string strLines;
    for (std::string line; std::getline(trace, line);) {
        strLines += line.size() >= 14 ? line.substr(14) : line;
        strLines += '\n';
    }
    return strLines;
}

class WireRecordTest : public ScriptedTest {
protected:
    // What the transfer left behind: the bytes on the wire, the trace and the window's texts.
    struct Exchange {
        std::string strWire;
        std::string strTrace;
        std::string strWindow;
    };

    Exchange Taken(const CScriptedLink& link) const {
        Exchange exchange;
        exchange.strWire.assign(link.Written().begin(), link.Written().end());
        exchange.strTrace = TraceWithoutStamps(TraceFilePath());
        // The scratch folder's name changes from run to run.
        const std::string strDir = m_dir.string();
        for (const FrontEndNotification& notification : m_frontEnd.Notifications()) {
            if (notification.kind == NotificationKind::TransferText) {
                std::string strText = notification.strText;
                if (const size_t nAt = strText.find(strDir); nAt != std::string::npos) {
                    strText.replace(nAt, strDir.size(), "<dir>");
                }
                exchange.strWindow += std::to_string(static_cast<int>(notification.field)) + " " + strText + "\n";
            } else if (notification.kind == NotificationKind::TransferProgress) {
                exchange.strWindow += "progress " + std::to_string(notification.nCurrent) + "/" +
                                      std::to_string(notification.nTotal) + "\n";
            }
        }
        return exchange;
    }

    void ExpectRecorded(const std::string& strName, const Exchange& exchange) const {
        const std::pair<const char*, const std::string*> parts[] = {
            {".wire", &exchange.strWire}, {".trace", &exchange.strTrace}, {".window", &exchange.strWindow}};
        for (const auto& [szSuffix, pText] : parts) {
            const std::filesystem::path path = kRecordDir / (strName + szSuffix);
            if (std::getenv("TKX_RECORD_WIRE") != nullptr) {
                std::ofstream(path, std::ios::binary) << *pText;
                continue;
            }
            ASSERT_TRUE(std::filesystem::exists(path)) << path;
            EXPECT_TRUE(FileBytes(path) == *pText) << "differs from the record " << path;
        }
    }
};

TEST_F(WireRecordTest, SendMatchesTheRecordedExchange) {
    // TKX-900 at 9600 baud: 256-byte sub-packets, every 25th ends ZCRCQ. The receiver asks for
    // every control character escaped and takes one sub-packet as damaged.
    WriteProfileInt(kProfBaudRate, 3);
    g_nBaudIndex.store(3);
    MakeDatabaseFile(176, 60 * 256 + 77, 176 + 60 * 256 + 77 + 300);
    ReceiverFaults faults;
    faults.nZrinitFlags = 0x63;
    faults.nRejectSubPacket = 7;
    CScriptedLink link;
    CScriptedReceiver receiver(faults);
    receiver.Attach(link);
    ZmodemResult result;
    ASSERT_EQ(Run(link, TransferDirection::Send, result), 0);
    ASSERT_TRUE(receiver.Received() == BlockOf(m_original));
    ExpectRecorded("send", Taken(link));
}

TEST_F(WireRecordTest, SendWithMinimalEscapesMatchesTheRecordedExchange) {
    // 1024-byte sub-packets, only the escapes the receiver cannot do without, and a lost ZACK.
    MakeDatabaseFile(64, 30 * 1024 + 5, 64 + 30 * 1024 + 5);
    ReceiverFaults faults;
    faults.nIgnoreZcrcq = 0;
    CScriptedLink link;
    CScriptedReceiver receiver(faults);
    receiver.Attach(link);
    ZmodemResult result;
    ASSERT_EQ(Run(link, TransferDirection::Send, result), 0);
    ASSERT_TRUE(receiver.Received() == BlockOf(m_original));
    ExpectRecorded("send-minimal", Taken(link));
}

TEST_F(WireRecordTest, ReceiveMatchesTheRecordedExchange) {
    constexpr uint32_t kSize = 12 * 1024 + 300;
    MakeDatabaseFile(300, kSize, 300 + kSize + 200);
    const Bytes block = RandomBytes(kSize, 4242);
    SenderFaults faults;
    faults.nBadCrcSubPacket = 5;
    CScriptedLink link;
    CScriptedSender sender(block, faults);
    sender.Attach(link);
    ZmodemResult result;
    ASSERT_EQ(Run(link, TransferDirection::Receive, result), 0);
    Exchange exchange = Taken(link);
    exchange.strWire += "\n--- file ---\n";
    const Bytes file = ReadWholeFile(m_dbFile);
    exchange.strWire.append(file.begin(), file.end());
    ExpectRecorded("receive", exchange);
}

}  // namespace
