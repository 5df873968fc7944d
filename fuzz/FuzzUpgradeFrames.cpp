// The upgrade tool's packet reader rule on arbitrary received bytes: every frame handed out fits
// the reader's buffer, begins with STX and ends with ETX, is one of the classes the rule knows, is
// complete by the rule, and the reader never loops without making progress.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "links/Frames.h"
#include "links/SessionBuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    CSessionBuffer buffer(1024);
    size_t nFed = 0;
    uint8_t abFrame[kPacketBufferSize];
    // Bytes arrive in pieces of up to 37, as reads of a port bring them.
    while (nFed < nSize) {
        const int nPiece = static_cast<int>(nSize - nFed < 37 ? nSize - nFed : 37);
        nFed += static_cast<size_t>(buffer.Append(pData + nFed, nPiece));
        for (int nTries = 0; nTries <= 1024; ++nTries) {
            const int nBefore = buffer.Count();
            const int nLength = ExtractFrame(buffer, abFrame, kPacketBufferSize, kUpgradeFrameRule);
            if (nLength == 0) {
                break;
            }
            if (nLength > 0) {
                if (nLength < kFrameSizeNoData || nLength > kPacketBufferSize || abFrame[0] != STX ||
                    abFrame[nLength - 1] != ETX || (abFrame[1] != CLASS_NEGO && abFrame[1] != 0x11) ||
                    !IsCompletePacket(abFrame, nLength, kUpgradeFrameRule)) {
                    std::abort();
                }
            } else if (buffer.Count() >= nBefore) {
                std::abort();  // a give-up must drop at least the front STX
            }
            if (nTries == 1024) {
                std::abort();
            }
        }
        if (buffer.Count() == buffer.Size()) {
            buffer.Clear();  // a full buffer without a frame: the session would give up
        }
    }
    return 0;
}
