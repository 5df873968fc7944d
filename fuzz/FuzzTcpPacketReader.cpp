// The LAN link's packet reader on bytes from a peer. The input is the reader's room (first byte)
// and then pieces, each a length byte and that many bytes; every receive request hands the next
// piece over, as the control thread hands over what arrived. The reader runs until it gives up
// with nothing left to arrive. Every packet it hands out must be a whole frame within its room.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "links/Frames.h"
#include "links/PacketTable.h"
#include "links/StatusLog.h"
#include "links/TcpPackets.h"
#include "platform/Clock.h"

namespace {

constexpr int kReceiveBufferSize = 1024;

class CPieceSource final : public CTcpReceiveSource {
public:
    CPieceSource(const uint8_t* pData, size_t nSize) : m_pData(pData), m_nSize(nSize) {}

    bool RequestReceive() override {
        if (m_nNext < m_nSize) {
            const size_t nLength = m_pData[m_nNext++];
            const size_t nTaken = std::min(nLength, m_nSize - m_nNext);
            m_buffer.Append(m_pData + m_nNext, static_cast<int>(nTaken));
            m_nNext += nTaken;
        }
        return m_buffer.Count() > 0;
    }
    CSessionBuffer& Buffer() override { return m_buffer; }
    void NotifyRoom() override {}

    bool AllArrived() const { return m_nNext >= m_nSize; }

private:
    const uint8_t* m_pData;
    size_t m_nSize;
    size_t m_nNext = 0;
    CSessionBuffer m_buffer{kReceiveBufferSize};
};

void Require(bool bHolds) {
    if (!bHolds) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The reader's pauses pass at once.
    static ManualClock clock(true);
    SetClock(&clock);
    // A folder that no longer exists: the reader's trace lines go nowhere.
    char szDir[] = "/tmp/tkx-fuzz-XXXXXX";
    if (mkdtemp(szDir) != nullptr) {
        rmdir(szDir);
        SetTraceLocation(szDir, "fuzz");
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    if (nSize == 0) {
        return 0;
    }
    // The room of the reader's caller: from the smallest frame to the packet buffer.
    const int nRoom = kFrameSizeNoData + pData[0] % (kPacketBufferSize - kFrameSizeNoData + 1);
    CPieceSource source(pData + 1, nSize - 1);
    for (;;) {
        // Exactly the room, on the heap, so that a write past it is caught.
        std::vector<uint8_t> abPacket(static_cast<size_t>(nRoom));
        const int nLength = TCP_ReadPacket(source, abPacket.data(), nRoom, kTcpLinkTraits);
        if (nLength < 0) {
            if (source.AllArrived()) {
                break;
            }
            continue;
        }
        Require(nLength >= kFrameSizeNoData && nLength <= nRoom);
        Require(abPacket[0] == STX && abPacket[static_cast<size_t>(nLength) - 1] == ETX);
        Require(IsCompletePacket(abPacket.data(), nLength, kDbFrameRule));
        Require(source.Buffer().Count() >= 0 && source.Buffer().Count() <= kReceiveBufferSize);
    }
    return 0;
}
