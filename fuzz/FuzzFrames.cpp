// The frame extraction over received bytes that arrive piece by piece: every frame handed out is
// well formed and fits the caller's room, the pending bytes are always what is left of the received
// stream, and a full receive buffer never stays full (the reader would wait for ever). Also the
// version text of each frame and the byte dump of the whole stream, which never shows a password.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "fuzz/FuzzSupport.h"
#include "links/Frames.h"

namespace {

// Takes every frame the pending bytes hold; a give-up (-1) drops at least one byte, so the loop
// ends. Checks each frame against the stream: it is the next stretch of the received bytes.
void TakeFrames(CSessionBuffer& buffer, const std::vector<uint8_t>& received, size_t& nConsumed, int nMax) {
    std::unique_ptr<uint8_t[]> pOut(new uint8_t[static_cast<size_t>(nMax)]);  // exactly the room given
    for (;;) {
        const int nBefore = buffer.Count();
        const int nResult = ExtractFrame(buffer, pOut.get(), nMax, kDbFrameRule);
        const int nAfter = buffer.Count();
        FUZZ_CHECK(nResult >= -1 && nResult <= nMax);
        FUZZ_CHECK(nAfter <= nBefore);
        nConsumed += static_cast<size_t>(nBefore - nAfter);

        // What stays pending is always the tail of the received stream.
        const std::vector<uint8_t> pending = buffer.Pending();
        FUZZ_CHECK(nConsumed + pending.size() == received.size());
        FUZZ_CHECK(std::equal(pending.begin(), pending.end(), received.begin() + static_cast<std::ptrdiff_t>(nConsumed)));

        if (nResult == 0) {
            return;
        }
        if (nResult < 0) {
            FUZZ_CHECK(nAfter < nBefore);
            continue;
        }
        FUZZ_CHECK(nResult >= kFrameSizeNoData);
        FUZZ_CHECK(pOut[0] == STX && pOut[nResult - 1] == ETX);
        FUZZ_CHECK(IsCompletePacket(pOut.get(), nResult, kDbFrameRule));
        // The frame is the stretch just before what stays pending.
        FUZZ_CHECK(std::equal(pOut.get(), pOut.get() + nResult,
                              received.begin() + static_cast<std::ptrdiff_t>(nConsumed) - nResult));

        int nTextLength = -1;
        std::string strText;
        if (CopyVersionText(pOut.get(), nResult, nTextLength, strText)) {
            FUZZ_CHECK(nTextLength == pOut[3] && nTextLength + kFrameOverhead <= nResult);
            FUZZ_CHECK(strText.size() == static_cast<size_t>(nTextLength));
        } else {
            FUZZ_CHECK(nTextLength == 0 && strText.empty());
        }
    }
}

// The dump as it must read: "<head>[n]:" with n all the bytes, then " %02x" for each byte but the
// four behind a PASSWORD_REQ head (STX, class, type, LEN 4), also when the stream ends inside them.
std::string ExpectedDump(const std::string& strHead, const std::vector<uint8_t>& bytes) {
    constexpr size_t kPasswordBytes = 4;
    std::string strDump = strHead + "[" + std::to_string(bytes.size()) + "]:";
    for (size_t i = 0; i < bytes.size();) {
        const bool bPasswordHead = i + 3 < bytes.size() && bytes[i] == STX && bytes[i + 1] == CLASS_NEGO &&
                                   bytes[i + 2] == TYPE_PASSWORD_REQ && bytes[i + 3] == kPasswordBytes;
        const size_t nShown = bPasswordHead ? 4 : 1;  // a head's four bytes are shown, its password not
        for (size_t k = i; k < i + nShown; ++k) {
            char szByte[4];
            std::snprintf(szByte, sizeof szByte, " %02x", bytes[k]);
            strDump += szByte;
        }
        i += bPasswordHead ? nShown + kPasswordBytes : nShown;
    }
    return strDump;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    FuzzSetUp();
    CFuzzInput input(pData, nSize);
    // The caller's room: the packet readers' 64 bytes, or anything from the smallest frame to 259.
    const uint8_t byRoom = input.TakeByte();
    const int nMax = byRoom < 128 ? kPacketBufferSize : kFrameSizeNoData + byRoom % 128 * 2;
    // A receive buffer small enough that a stream can fill it, larger than the room.
    const int nCapacity = 260 + input.TakeByte() * 4;
    const uint8_t byPattern = input.TakeByte();
    CPieceSource source(input.TakeRest(), byPattern);

    CSessionBuffer buffer(nCapacity);
    std::vector<uint8_t> received;
    size_t nConsumed = 0;
    uint8_t abPiece[64];
    for (int nPiece = source.Next(abPiece, sizeof abPiece); nPiece > 0; nPiece = source.Next(abPiece, sizeof abPiece)) {
        const int nTaken = buffer.Append(abPiece, nPiece);
        FUZZ_CHECK(nTaken >= 0 && nTaken <= nPiece && buffer.Count() <= nCapacity);
        received.insert(received.end(), abPiece, abPiece + nTaken);
        TakeFrames(buffer, received, nConsumed, nMax);
        FUZZ_CHECK(buffer.Count() < nCapacity);
    }

    // The dump of everything shows each byte once, three characters each, but the four password
    // bytes behind every PASSWORD_REQ head; its count is the length of the whole stream.
    const std::string strHead = "ReadData";
    const std::string strDump = DumpFrameBytes(strHead.c_str(), received.data(), static_cast<int>(received.size()));
    FUZZ_CHECK(strDump == ExpectedDump(strHead, received));
    return 0;
}
