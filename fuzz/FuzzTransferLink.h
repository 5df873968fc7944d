// A transfer link whose far end sends fuzz bytes piece by piece and swallows what is written to it
// (kept, for the targets that read back what the engine wrote). A timed read that finds nothing
// gives up after one poll, so a used-up stream ends every wait at once.
//
// The far end may also answer in turns, as a sender that waits for each reply does: the stream is
// cut at every kTurnMark, the first turn has arrived at the start and each write of the engine
// lets the next one arrive. Dropping the input drops what has arrived and is not read yet.
#pragma once

#include <deque>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "transfer/TransferLink.h"

class CFuzzTransferLink final : public CTransferLink {
public:
    static constexpr uint8_t kTurnMark[2] = {0xA5, 0x5A};
    enum class Turns { None, AfterEachWrite };

    CFuzzTransferLink(std::vector<uint8_t> bytes, uint8_t byPattern, Turns turns = Turns::None);

    int Write(const uint8_t* pBytes, int nCount) override;
    int Read(uint8_t* pBuffer, int nCount) override { return m_source.Next(pBuffer, nCount); }
    int PendingInput() override { return m_source.Empty() ? 0 : 1; }
    int DropInput() override;
    void DropOutput() override {}
    bool IsLost() override { return false; }
    int ByteReadPolls() const override { return 1; }

    bool InputLeft() const { return !m_source.Empty() || !m_turns.empty(); }
    const std::vector<uint8_t>& Written() const { return m_written; }

private:
    CPieceSource m_source;
    std::deque<std::vector<uint8_t>> m_turns;  // still to come
    std::vector<uint8_t> m_written;
};
