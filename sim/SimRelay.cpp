#include "sim/SimRelay.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <span>

#include "sim/SimPeerProcess.h"
#include "sim/SimStream.h"

namespace {

constexpr size_t kRelayBufferSize = 65536;
constexpr int kPollSliceMs = 50;

void EraseFront(std::vector<uint8_t>& abBytes, size_t nCount) {
    abBytes.erase(abBytes.begin(), abBytes.begin() + static_cast<std::ptrdiff_t>(nCount));
}

// A receiver's ZABORT as ZMODEM's hex header: "**", ZDLE, 'B', the type and four zero bytes in hex
// digits, their CRC-16 (67d4) in hex digits, then CR, LF with its high bit set, and XON.
constexpr char kZabortHeader[] = "**\x18" "B0700000000" "67d4\r\x8a\x11";
constexpr SimMilliseconds kAbortWriteLimit{2000};

// Carries out the plan's line fault when its byte count is reached; true when it struck.
bool StrikeFaultIfDue(const SimTransferPlan& plan, CSimStream& link, CSimPeerProcess& peer, SimRelayResult& result) {
    if (plan.eFault == SimLineFault::None || result.bFaultStruck ||
        result.qwBytesFromPc + result.qwBytesToPc < plan.qwFaultAfter) {
        return false;
    }
    result.bFaultStruck = true;
    peer.Kill();
    if (plan.eFault == SimLineFault::DropLine) {
        if (plan.dropLine) {
            plan.dropLine();
        }
        result.bLineDown = true;
    }
    if (plan.eFault == SimLineFault::AbortPeer) {
        const auto* pAbort = reinterpret_cast<const uint8_t*>(kZabortHeader);
        if (!link.Write(std::span(pAbort, sizeof kZabortHeader - 1), kAbortWriteLimit)) {
            result.bLineDown = true;
        }
        result.qwBytesToPc += sizeof kZabortHeader - 1;
    }
    // Any way the transfer stops here: what the peer had written but the line had not yet taken
    // dies with it.
    return true;
}

}  // namespace

SimRelayResult RelaySimPeer(CSimStream& link, CSimPeerProcess& peer, const SimTransferPlan& plan,
                            SimMilliseconds timeLimit) {
    SimRelayResult result;
    std::vector<uint8_t> abToPeer;
    std::vector<uint8_t> abToLink;
    std::vector<uint8_t> abChunk(16384);
    const auto tDeadline = std::chrono::steady_clock::now() + timeLimit;

    for (;;) {
        if (plan.pStop && plan.pStop->load()) {
            result.bStopped = true;
            break;
        }
        if (std::chrono::steady_clock::now() >= tDeadline) {
            result.bTimedOut = true;
            break;
        }
        if (StrikeFaultIfDue(plan, link, peer, result)) {
            break;
        }
        if (result.bPeerEnded && abToLink.empty()) {
            break;
        }

        const bool bLinkReadable = !result.bPeerEnded && abToPeer.size() < kRelayBufferSize;
        const bool bPeerReadable = !result.bPeerEnded && abToLink.size() < kRelayBufferSize;
        pollfd pollers[2] = {
            {link.Fd(), static_cast<short>((bLinkReadable ? POLLIN : 0) | (abToLink.empty() ? 0 : POLLOUT)), 0},
            {result.bPeerEnded ? -1 : peer.Fd(),
             static_cast<short>((bPeerReadable ? POLLIN : 0) | (abToPeer.empty() ? 0 : POLLOUT)), 0},
        };
        if (::poll(pollers, 2, kPollSliceMs) < 0 && errno != EINTR) {
            result.bLineDown = true;
            break;
        }

        const short nLinkEvents = pollers[0].revents;
        if ((nLinkEvents & POLLIN) || (bLinkReadable && (nLinkEvents & (POLLHUP | POLLERR | POLLNVAL)))) {
            const size_t nRoom = std::min(abChunk.size(), kRelayBufferSize - abToPeer.size());
            const int nRead = link.Read(std::span(abChunk.data(), nRoom), SimMilliseconds(0));
            if (nRead < 0) {
                result.bLineDown = true;
                break;
            }
            if (nRead > 0) {
                const std::span<const uint8_t> abNew(abChunk.data(), static_cast<size_t>(nRead));
                abToPeer.insert(abToPeer.end(), abNew.begin(), abNew.end());
                result.qwBytesFromPc += abNew.size();
                if (plan.onBytesFromPc) {
                    plan.onBytesFromPc(abNew);
                }
            }
        }
        if (nLinkEvents & POLLOUT) {
            const int nWritten = link.WriteNow(abToLink);
            if (nWritten < 0) {
                result.bLineDown = true;
                break;
            }
            EraseFront(abToLink, static_cast<size_t>(nWritten));
            result.qwBytesToPc += static_cast<uint64_t>(nWritten);
        }

        const short nPeerEvents = pollers[1].revents;
        if (nPeerEvents & POLLOUT) {
            const ssize_t nSent = ::send(peer.Fd(), abToPeer.data(), abToPeer.size(), MSG_NOSIGNAL);
            if (nSent > 0) {
                EraseFront(abToPeer, static_cast<size_t>(nSent));
            } else if (nSent < 0 && errno != EAGAIN && errno != EINTR) {
                result.bPeerEnded = true;
            }
        }
        if ((nPeerEvents & POLLIN) || (bPeerReadable && (nPeerEvents & (POLLHUP | POLLERR)))) {
            const size_t nRoom = std::min(abChunk.size(), kRelayBufferSize - abToLink.size());
            const ssize_t nRead = ::read(peer.Fd(), abChunk.data(), nRoom);
            if (nRead > 0) {
                abToLink.insert(abToLink.end(), abChunk.begin(), abChunk.begin() + nRead);
            } else if (nRead == 0 || (errno != EAGAIN && errno != EINTR)) {
                result.bPeerEnded = true;
            }
        }
    }
    result.abLeftover = std::move(abToPeer);
    return result;
}
