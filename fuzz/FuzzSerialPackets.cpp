// The serial link's packet reader over a port whose far end sends the fuzz bytes piece by piece:
// every frame it hands out is well formed and fits the caller's room, the reader always ends, and
// no received byte of the access word can show in what is dumped of the received pieces.
#include <memory>

#include "fuzz/FuzzSupport.h"
#include "links/Frames.h"
#include "links/JobState.h"
#include "links/SerialTransport.h"

namespace {

class CFuzzSerialIo final : public CSerialIo {
public:
    explicit CFuzzSerialIo(CPieceSource& source) : m_source(source) {}
    bool Write(const uint8_t*, int) override { return true; }
    int Read(uint8_t* pBuffer, int nCount) override {
        const int nRead = m_source.Next(pBuffer, nCount);
        if (nRead > 0) {
            m_pieces.emplace_back(pBuffer, pBuffer + nRead);
        }
        return nRead;
    }
    void PurgeRx() override { m_source.DropCurrentPiece(); }

    const std::vector<std::vector<uint8_t>>& Pieces() const { return m_pieces; }

private:
    CPieceSource& m_source;
    std::vector<std::vector<uint8_t>> m_pieces;
};

// The received pieces masked one after another, as the dumps mask them: the word never shows.
void CheckWordNeverShows(const std::string& strWord, const std::vector<std::vector<uint8_t>>& pieces) {
    CAccessWordMask mask(strWord);
    std::string strShown;
    for (const std::vector<uint8_t>& piece : pieces) {
        const std::vector<bool> abMasked = mask.MaskPiece(piece.data(), static_cast<int>(piece.size()));
        FUZZ_CHECK(abMasked.size() == piece.size());
        for (size_t i = 0; i < piece.size(); ++i) {
            strShown += abMasked[i] ? '*' : static_cast<char>(piece[i]);
        }
    }
    FUZZ_CHECK(strShown.find(strWord) == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    FuzzSetUp();
    CFuzzInput input(pData, nSize);
    // An access word of six letters; a small alphabet makes words that overlap themselves.
    const uint8_t byAlphabet = input.TakeByte() % 2 == 0 ? 26 : 2;
    std::string strWord;
    for (int i = 0; i < 6; ++i) {
        strWord += static_cast<char>('a' + input.TakeByte() % byAlphabet);
    }
    // A receive buffer of 128 to 4208 bytes: the reader's rules hold for any capacity above a
    // frame's room, and a small one fills up.
    const int nCapacity = 2 * kPacketBufferSize + input.TakeByte() * 16;
    const uint8_t byPattern = input.TakeByte();
    CPieceSource source(input.TakeRest(), byPattern);
    CFuzzSerialIo io(source);
    CSerialLink link(io, strWord);

    g_abRecvBuffer.Reset(nCapacity);
    std::unique_ptr<uint8_t[]> pFrame(new uint8_t[kPacketBufferSize]);  // exactly the room given
    // Each read takes a piece, hands out a frame of at least four bytes that came earlier, or
    // ends with nothing left: twice the input's size in reads is more than enough.
    const size_t nMaxReads = 2 * nSize + 4;
    size_t nReads = 0;
    for (;;) {
        FUZZ_CHECK(++nReads <= nMaxReads);
        const int nFrame = SERIAL_ReadPacket(link, pFrame.get(), kPacketBufferSize);
        FUZZ_CHECK(nFrame == -1 || (nFrame >= kFrameSizeNoData && nFrame <= kPacketBufferSize));
        FUZZ_CHECK(g_abRecvBuffer.Count() <= g_abRecvBuffer.Size());
        if (nFrame > 0) {
            FUZZ_CHECK(pFrame[0] == STX && pFrame[nFrame - 1] == ETX);
            FUZZ_CHECK(IsCompletePacket(pFrame.get(), nFrame, kDbFrameRule));
        } else if (source.Empty()) {
            break;
        }
    }
    CheckWordNeverShows(strWord, io.Pieces());
    return 0;
}
