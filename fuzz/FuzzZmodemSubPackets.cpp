// The ZMODEM sub-packet reader, behind a good CRC-32 binary header. Over fuzz bytes it always ends,
// never stores more than the buffer it is given and gives a sub-packet end only with a count within
// that buffer. Sub-packets this engine sends (any data, any end, with or without control
// characters escaped) read back as the same data and ends, whatever pieces the link hands out.
#include <algorithm>
#include <memory>

#include "fuzz/FuzzTransferLink.h"
#include "links/Numbering.h"
#include "transfer/ZmodemSession.h"

namespace {

constexpr int kEnds[] = {ZCRCE, ZCRCG, ZCRCQ, ZCRCW};

bool IsEnd(int nResult) { return nResult >= GOTCRCE && nResult <= GOTCRCW; }

// A ZDATA header at position 0 as this engine sends it, with CRC-32.
std::vector<uint8_t> DataHeader(bool bEscapeCtl) {
    CFuzzTransferLink sink({}, 0);
    CZmodemSession sender(sink, LINK_SERIAL, CZmodemSession::kModeSend, "");
    sender.State().bEscapeCtl = bEscapeCtl;
    sender.State().bUseCrc32 = true;
    sender.SendZDATA(0);
    return sink.Written();
}

void ReadWholeStream(CFuzzInput& input) {
    const uint8_t byFlags = input.TakeByte();
    const bool bEscapeCtl = (byFlags & 1) != 0;
    // The receiver's buffer: its real 1024 bytes, or a short one that sub-packets overrun.
    const int nLength = (byFlags & 2) != 0 ? kMaxSubPacketLength : 1 + input.TakeByte();
    const uint8_t byPattern = input.TakeByte();
    std::vector<uint8_t> stream = DataHeader(bEscapeCtl);
    const std::vector<uint8_t> rest = input.TakeRest();
    stream.insert(stream.end(), rest.begin(), rest.end());
    const size_t nMaxReads = 2 * stream.size() + 4;

    CFuzzTransferLink link(std::move(stream), byPattern);
    CZmodemSession receiver(link, LINK_SERIAL, CZmodemSession::kModeReceive, "");
    receiver.State().bEscapeCtl = bEscapeCtl;
    HeaderBytes header{};
    FUZZ_CHECK(receiver.ReadHeader(header) == ZDATA);

    std::unique_ptr<uint8_t[]> pBuffer(new uint8_t[static_cast<size_t>(nLength)]);  // exactly that room
    // After a sub-packet end the next one follows; after anything else a header is looked for, as
    // the receiver does.
    bool bInData = true;
    for (size_t nReads = 1;; ++nReads) {
        FUZZ_CHECK(nReads <= nMaxReads);
        if (!bInData) {
            const int nType = receiver.ReadHeader(header);
            if (nType < 0 && !link.InputLeft()) {
                return;
            }
            bInData = true;
            continue;
        }
        const int nResult = receiver.ReadSubPacket(pBuffer.get(), nLength);
        const int nCount = receiver.State().nRxCount;
        FUZZ_CHECK(nCount >= 0 && nCount <= nLength);
        FUZZ_CHECK(IsEnd(nResult) || nCount == 0);
        FUZZ_CHECK(IsEnd(nResult) || nResult == 0 || nResult == kBadCrc || nResult == kSenderCancelled ||
                   nResult == kSubPacketTimeout || nResult == kGarbage);
        bInData = IsEnd(nResult);
        if (nResult == kSubPacketTimeout && !link.InputLeft()) {
            return;
        }
    }
}

void CheckRoundTrip(CFuzzInput& input) {
    const uint8_t byFlags = input.TakeByte();
    const bool bEscapeCtl = (byFlags & 1) != 0;
    const int nSubPackets = 1 + (byFlags >> 1) % 3;

    CFuzzTransferLink sink({}, 0);
    CZmodemSession sender(sink, LINK_SERIAL, CZmodemSession::kModeSend, "");
    sender.State().bEscapeCtl = bEscapeCtl;
    sender.State().bUseCrc32 = true;
    sender.SendZDATA(0);
    std::vector<std::vector<uint8_t>> sentData;
    std::vector<int> sentEnds;
    for (int n = 0; n < nSubPackets; ++n) {
        const size_t nWanted = static_cast<size_t>(input.TakeByte()) * 4 + input.TakeByte() % 4;
        sentEnds.push_back(kEnds[input.TakeByte() % 4]);
        sentData.push_back(input.TakeBytes(std::min<size_t>(nWanted, kMaxSubPacketLength)));
        sender.SendSubPacket(sentData.back().data(), static_cast<int>(sentData.back().size()), sentEnds.back());
    }

    CFuzzTransferLink link(sink.Written(), input.TakeByte());
    CZmodemSession receiver(link, LINK_SERIAL, CZmodemSession::kModeReceive, "");
    receiver.State().bEscapeCtl = bEscapeCtl;
    HeaderBytes header{};
    FUZZ_CHECK(receiver.ReadHeader(header) == ZDATA);
    std::unique_ptr<uint8_t[]> pBuffer(new uint8_t[kMaxSubPacketLength]);
    for (int n = 0; n < nSubPackets; ++n) {
        FUZZ_CHECK(receiver.ReadSubPacket(pBuffer.get(), kMaxSubPacketLength) == (sentEnds[n] | GOTOR));
        const std::vector<uint8_t>& data = sentData[static_cast<size_t>(n)];
        FUZZ_CHECK(receiver.State().nRxCount == static_cast<int>(data.size()));
        FUZZ_CHECK(std::equal(data.begin(), data.end(), pBuffer.get()));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    FuzzSetUp();
    CFuzzInput input(pData, nSize);
    if (input.TakeByte() & 1) {
        CheckRoundTrip(input);
    } else {
        ReadWholeStream(input);
    }
    return 0;
}
