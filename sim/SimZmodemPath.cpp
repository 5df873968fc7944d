#include "sim/SimZmodemPath.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "sim/SimPeerProcess.h"
#include "sim/SimRelay.h"

namespace {

// The name of a download's block in its scratch folder; the PC's receiver keeps its own file name.
constexpr const char* kDownloadFileName = "database.blk";

// A fresh private folder for one peer run, removed with the object.
class CScratchFolder {
public:
    explicit CScratchFolder(const std::string& strBase) {
        std::error_code error;
        const std::filesystem::path base = strBase.empty() ? std::filesystem::temp_directory_path(error) : std::filesystem::path(strBase);
        std::string strTemplate = (base / "kqxsim-XXXXXX").string();
        if (::mkdtemp(strTemplate.data())) {
            m_path = strTemplate;
        }
    }
    ~CScratchFolder() {
        if (!m_path.empty()) {
            std::error_code error;
            std::filesystem::remove_all(m_path, error);
        }
    }
    CScratchFolder(const CScratchFolder&) = delete;
    CScratchFolder& operator=(const CScratchFolder&) = delete;

    bool IsMade() const { return !m_path.empty(); }
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Ends the peer's run: its side of the pair closes, then it gets a little while to exit.
int FinishPeer(CSimPeerProcess& peer) {
    peer.CloseFd();
    int nStatus = -1;
    if (!peer.WaitExit(SimMilliseconds(2000), nStatus)) {
        peer.Kill();
        peer.WaitExit(SimMilliseconds(2000), nStatus);
        nStatus = -1;
    }
    return nStatus;
}

// The relay's end in words, or empty when the peer simply ended.
std::string RelayTrouble(const SimRelayResult& relay, const SimTransferPlan& plan) {
    if (relay.bFaultStruck) {
        switch (plan.eFault) {
            case SimLineFault::DropLine:
                return "the line was dropped part-way";
            case SimLineFault::AbortPeer:
                return "the peer aborted part-way";
            default:
                return "the peer was killed part-way";
        }
    }
    if (relay.bLineDown) {
        return "the PC closed the line";
    }
    if (relay.bTimedOut) {
        return "the peer did not finish within its time limit";
    }
    if (relay.bStopped) {
        return "the system was stopped";
    }
    return "";
}

SimTransferOutcome OutcomeOf(SimRelayResult& relay) {
    SimTransferOutcome outcome;
    outcome.bLineDown = relay.bLineDown;
    outcome.qwBytesFromPc = relay.qwBytesFromPc;
    outcome.qwBytesToPc = relay.qwBytesToPc;
    outcome.abLeftover = std::move(relay.abLeftover);
    return outcome;
}

// The one regular file a receiving peer left in the folder.
std::optional<std::filesystem::path> ReceivedFile(const std::filesystem::path& folder) {
    std::optional<std::filesystem::path> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (!entry.is_regular_file(error) || found) {
            return std::nullopt;
        }
        found = entry.path();
    }
    return found;
}

}  // namespace

CSimZmodemPath::CSimZmodemPath(std::string strScratchBase, SimMilliseconds peerTimeLimit,
                               SimMilliseconds senderStartPause, bool bPeerDiagnostics)
    : m_strScratchBase(std::move(strScratchBase)),
      m_peerTimeLimit(peerTimeLimit),
      m_senderStartPause(senderStartPause),
      m_bPeerDiagnostics(bPeerDiagnostics) {}

SimTransferOutcome CSimZmodemPath::ReceiveBlock(CSimStream& link, const SimTransferPlan& plan) {
    CScratchFolder folder(m_strScratchBase);
    CSimPeerProcess peer;
    std::string strError;
    if (!folder.IsMade() || !peer.Start({"rz", "-b", "-y"}, folder.Path().string(), m_bPeerDiagnostics, strError)) {
        SimTransferOutcome outcome;
        outcome.strOutcome = folder.IsMade() ? strError : "cannot make a scratch folder";
        return outcome;
    }
    SimRelayResult relay = RelaySimPeer(link, peer, plan, m_peerTimeLimit);
    const int nStatus = FinishPeer(peer);
    SimTransferOutcome outcome = OutcomeOf(relay);
    if (std::string strTrouble = RelayTrouble(relay, plan); !strTrouble.empty()) {
        outcome.strOutcome = strTrouble;
        return outcome;
    }
    if (nStatus != 0) {
        outcome.strOutcome = "rz ended with status " + std::to_string(nStatus);
        return outcome;
    }
    const auto file = ReceivedFile(folder.Path());
    if (!file) {
        outcome.strOutcome = "rz left no single file";
        return outcome;
    }
    std::ifstream stream(*file, std::ios::binary);
    // One byte more than the block, to tell a file that is too long.
    std::vector<uint8_t> abBytes(static_cast<size_t>(plan.dwBlockSize) + 1);
    stream.read(reinterpret_cast<char*>(abBytes.data()), static_cast<std::streamsize>(abBytes.size()));
    abBytes.resize(static_cast<size_t>(stream.gcount()));
    const bool bFits = plan.bAnySize ? !abBytes.empty() && abBytes.size() <= plan.dwBlockSize
                                     : abBytes.size() == plan.dwBlockSize;
    if (!bFits) {
        outcome.strOutcome = "received " + std::to_string(abBytes.size()) + (abBytes.size() > plan.dwBlockSize ? " or more" : "") +
                             " bytes, not the block's " + std::to_string(plan.dwBlockSize);
        return outcome;
    }
    outcome.abBlock = std::move(abBytes);
    outcome.bCompleted = true;
    outcome.strOutcome = "completed";
    return outcome;
}

SimTransferOutcome CSimZmodemPath::SendBlock(CSimStream& link, std::span<const uint8_t> abBlock,
                                             const SimTransferPlan& plan) {
    CScratchFolder folder(m_strScratchBase);
    SimTransferOutcome outcome;
    if (!folder.IsMade()) {
        outcome.strOutcome = "cannot make a scratch folder";
        return outcome;
    }
    {
        std::ofstream stream(folder.Path() / kDownloadFileName, std::ios::binary);
        stream.write(reinterpret_cast<const char*>(abBlock.data()), static_cast<std::streamsize>(abBlock.size()));
        if (!stream.flush()) {
            outcome.strOutcome = "cannot write the block's scratch file";
            return outcome;
        }
    }
    // The pause is taken in slices, so that stopping the system is not held up.
    const auto tStart = std::chrono::steady_clock::now() + m_senderStartPause;
    while (std::chrono::steady_clock::now() < tStart && !(plan.pStop && plan.pStop->load())) {
        std::this_thread::sleep_for(SimMilliseconds(10));
    }
    CSimPeerProcess peer;
    std::string strError;
    if (!peer.Start({"sz", "-e", kDownloadFileName}, folder.Path().string(), m_bPeerDiagnostics, strError)) {
        outcome.strOutcome = strError;
        return outcome;
    }
    SimRelayResult relay = RelaySimPeer(link, peer, plan, m_peerTimeLimit);
    const int nStatus = FinishPeer(peer);
    outcome = OutcomeOf(relay);
    if (std::string strTrouble = RelayTrouble(relay, plan); !strTrouble.empty()) {
        outcome.strOutcome = strTrouble;
        return outcome;
    }
    if (nStatus != 0) {
        outcome.strOutcome = "sz ended with status " + std::to_string(nStatus);
        return outcome;
    }
    outcome.bCompleted = true;
    outcome.strOutcome = "completed";
    return outcome;
}
