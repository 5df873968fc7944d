#include "fuzz/FuzzTransferLink.h"

#include <algorithm>

namespace {

std::deque<std::vector<uint8_t>> CutIntoTurns(const std::vector<uint8_t>& bytes) {
    std::deque<std::vector<uint8_t>> turns;
    auto from = bytes.begin();
    for (;;) {
        const auto mark = std::search(from, bytes.end(), std::begin(CFuzzTransferLink::kTurnMark),
                                      std::end(CFuzzTransferLink::kTurnMark));
        turns.emplace_back(from, mark);
        if (mark == bytes.end()) {
            return turns;
        }
        from = mark + static_cast<std::ptrdiff_t>(std::size(CFuzzTransferLink::kTurnMark));
    }
}

}  // namespace

CFuzzTransferLink::CFuzzTransferLink(std::vector<uint8_t> bytes, uint8_t byPattern, Turns turns)
    : m_source({}, byPattern) {
    if (turns == Turns::None) {
        m_source.Append(bytes);
        return;
    }
    m_turns = CutIntoTurns(bytes);
    m_source.Append(m_turns.front());
    m_turns.pop_front();
}

int CFuzzTransferLink::Write(const uint8_t* pBytes, int nCount) {
    FUZZ_CHECK(nCount >= 0);
    m_written.insert(m_written.end(), pBytes, pBytes + nCount);
    if (!m_turns.empty()) {
        m_source.Append(m_turns.front());
        m_turns.pop_front();
    }
    return 1;
}

int CFuzzTransferLink::DropInput() {
    const size_t nDropped = m_source.Left();
    m_source.DropAll();
    return static_cast<int>(nDropped);
}
