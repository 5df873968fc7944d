#include "platform/Format.h"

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
    char szDigits[24];
    int nDigits = 0;
    do {
        szDigits[nDigits++] = static_cast<char>('0' + nMagnitude % 10);
        nMagnitude /= 10;
    } while (nMagnitude != 0);
    if (nValue < 0) {
        strText.push_back('-');
        --nWidth;  // printf counts the sign in the width
    }
    for (int n = nDigits; n < nWidth; ++n) {
        strText.push_back('0');
    }
    while (nDigits > 0) {
        strText.push_back(szDigits[--nDigits]);
    }
}

void AppendDecimal(std::string& strText, long long nValue) { AppendZeroPadded(strText, nValue, 1); }
