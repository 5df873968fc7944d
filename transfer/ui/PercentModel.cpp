#include "transfer/ui/PercentModel.h"

#include <algorithm>

namespace {
// a * b / c without overflow; c is not 0.
uint64_t MulDiv(uint64_t a, uint64_t b, uint64_t c) {
    return static_cast<uint64_t>(static_cast<unsigned __int128>(a) * b / c);
}
}  // namespace

void CPercentModel::SetRange(uint64_t n) {
    m_nRange = n;
    m_nPos = 0;
    m_nLastPos = 0;
}

bool CPercentModel::SetPos(uint64_t n) {
    if (n == m_nLastPos) {
        return false;
    }
    m_nLastPos = n;
    m_nPos = std::min(n, m_nRange);
    return true;
}

int CPercentModel::Percent() const {
    return m_nRange == 0 ? 0 : static_cast<int>(MulDiv(m_nPos, 100, m_nRange));
}

std::string CPercentModel::Text() const { return std::to_string(Percent()) + "%"; }

int CPercentModel::DoneWidth(int nWidth) const {
    if (m_nRange == 0 || nWidth <= 0) {
        return 0;
    }
    return static_cast<int>(MulDiv(static_cast<uint64_t>(nWidth), m_nPos, m_nRange));
}
