#include "platform/Format.h"

#include <algorithm>
#include <cstdio>

namespace {
// A text that fits here takes one formatting pass.
constexpr size_t kOnePassRoom = 512;
}

std::string FormatTextV(const char* format, va_list args) {
    char szRoom[kOnePassRoom];
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(szRoom, sizeof szRoom, format, copy);
    va_end(copy);
    if (length <= 0) {
        return std::string();
    }
    if (static_cast<size_t>(length) < sizeof szRoom) {
        return std::string(szRoom, static_cast<size_t>(length));
    }
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(length));
    return text;
}

std::string FormatText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatTextV(format, args);
    va_end(args);
    return text;
}

void AppendZeroPadded(std::string& strText, long long nValue, int nWidth) {
    // The magnitude as unsigned, so the most negative value has one too.
    unsigned long long nMagnitude =
        nValue < 0 ? 0ull - static_cast<unsigned long long>(nValue) : static_cast<unsigned long long>(nValue);
    // Built from the right: digits, the zeros printf pads with (it counts the sign in the width), sign.
    char szRoom[48];
    char* pFirst = szRoom + sizeof szRoom;
    do {
        *--pFirst = static_cast<char>('0' + nMagnitude % 10);
        nMagnitude /= 10;
    } while (nMagnitude != 0);
    const int nDigitWidth = std::min(nValue < 0 ? nWidth - 1 : nWidth, 40);
    while (szRoom + sizeof szRoom - pFirst < nDigitWidth) {
        *--pFirst = '0';
    }
    if (nValue < 0) {
        *--pFirst = '-';
    }
    strText.append(pFirst, static_cast<size_t>(szRoom + sizeof szRoom - pFirst));
}

void AppendDecimal(std::string& strText, long long nValue) { AppendZeroPadded(strText, nValue, 1); }
