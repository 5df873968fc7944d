// The ZMODEM header reader. Over a stream of fuzz bytes it always ends and gives only a frame
// type, a reader outcome or a sub-packet end met inside a binary header. A header this engine
// sends (hex with CRC-16, binary with CRC-32, hex with its own length), with any type and bytes,
// behind any noise that holds no pad character, reads back as that type and those bytes.
#include <algorithm>

#include "fuzz/FuzzTransferLink.h"
#include "links/Numbering.h"
#include "transfer/ZmodemSession.h"

namespace {

enum class HeaderForm { Hex, Binary32, VarHex };

void ApplyFlags(ZmodemState& zs, uint8_t byFlags) {
    zs.bEscapeCtl = (byFlags & 1) != 0;
    zs.bVarHeaders = (byFlags & 2) != 0;
}

void ReadWholeStream(uint8_t byFlags, std::vector<uint8_t> bytes, uint8_t byPattern) {
    // Every read but the last takes at least one byte.
    const size_t nMaxReads = bytes.size() + 1;
    CFuzzTransferLink link(std::move(bytes), byPattern);
    CZmodemSession session(link, LINK_SERIAL, CZmodemSession::kModeReceive, "");
    ApplyFlags(session.State(), byFlags);
    for (size_t nReads = 1;; ++nReads) {
        FUZZ_CHECK(nReads <= nMaxReads);
        HeaderBytes header{};
        const int nType = session.ReadHeader(header);
        FUZZ_CHECK(nType >= -1 && (nType <= 0xFF || nType == GOTCAN || (nType >= GOTCRCE && nType <= GOTCRCW)));
        if (nType < 0 && !link.InputLeft()) {
            return;
        }
    }
}

void CheckRoundTrip(CFuzzInput& input) {
    const uint8_t byChoice = input.TakeByte();
    const HeaderForm form = static_cast<HeaderForm>(byChoice % 3);
    const int nType = input.TakeByte();
    const int nLength = form == HeaderForm::VarHex ? input.TakeByte() % (kMaxHeaderLength + 1) : 4;
    HeaderBytes sent{};
    const std::vector<uint8_t> headerBytes = input.TakeBytes(static_cast<size_t>(nLength));
    std::copy(headerBytes.begin(), headerBytes.end(), sent.begin());
    // Noise in front of the header: anything but the pad character that starts one.
    std::vector<uint8_t> noise = input.TakeBytes(input.TakeByte() % 32);
    std::replace(noise.begin(), noise.end(), ZPAD, uint8_t{' '});
    std::replace(noise.begin(), noise.end(), static_cast<uint8_t>(ZPAD | 0x80), uint8_t{' '});

    // Both sides escape control characters, or neither does.
    const uint8_t byFlags = static_cast<uint8_t>((byChoice >> 2 & 1) | (form == HeaderForm::VarHex ? 2 : 0));
    CFuzzTransferLink sink({}, 0);
    CZmodemSession sender(sink, LINK_SERIAL, CZmodemSession::kModeSend, "");
    ApplyFlags(sender.State(), byFlags);
    if (form == HeaderForm::Binary32) {
        sender.State().bUseCrc32 = true;
        sender.SendBinaryHeader(4, nType, sent);
    } else {
        sender.SendHexHeader(nLength, nType, sent);
    }
    std::vector<uint8_t> stream = noise;
    stream.insert(stream.end(), sink.Written().begin(), sink.Written().end());

    CFuzzTransferLink link(std::move(stream), input.TakeByte());
    CZmodemSession receiver(link, LINK_SERIAL, CZmodemSession::kModeReceive, "");
    ApplyFlags(receiver.State(), byFlags);
    HeaderBytes got{};
    FUZZ_CHECK(receiver.ReadHeader(got) == nType);
    FUZZ_CHECK(std::equal(sent.begin(), sent.begin() + nLength, got.begin()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    FuzzSetUp();
    CFuzzInput input(pData, nSize);
    const uint8_t byFlags = input.TakeByte();
    if (byFlags & 0x80) {
        CheckRoundTrip(input);
        return 0;
    }
    const uint8_t byPattern = input.TakeByte();
    ReadWholeStream(byFlags, input.TakeRest(), byPattern);
    return 0;
}
