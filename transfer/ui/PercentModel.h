// What the percent bar of the "File Transferring" window shows, apart from its painting: the range,
// the position (cut to the range) and the last position asked for, the percentage text and the width
// of the done part. The arithmetic is 64-bit (a block of any size cannot overflow it) and a range of
// 0 shows 0 % with no done part.
#pragma once

#include <cstdint>
#include <string>

class CPercentModel {
public:
    // As after the control's creation: range 100, both positions 0.
    CPercentModel() = default;

    // range := n, both positions 0. The bar is always repainted.
    void SetRange(uint64_t n);
    // Returns false (nothing to repaint) when n is the position asked for last time; else keeps n
    // as the last position, shows it cut to the range and returns true.
    bool SetPos(uint64_t n);

    uint64_t Range() const { return m_nRange; }
    uint64_t Pos() const { return m_nPos; }
    uint64_t LastPos() const { return m_nLastPos; }

    // pos * 100 / range, 0 when the range is 0.
    int Percent() const;
    // "%d%%" of Percent().
    std::string Text() const;
    // Right edge of the done part on a bar nWidth pixels wide: nWidth * pos / range (0 for range 0).
    int DoneWidth(int nWidth) const;

private:
    uint64_t m_nRange = 100;
    uint64_t m_nPos = 0;
    uint64_t m_nLastPos = 0;
};
