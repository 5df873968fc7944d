// printf-style formatting into a std::string of any length, and the few number texts that hot
// paths build without printf.
#pragma once

#include <cstdarg>
#include <string>

std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatTextV(const char* format, va_list args);

// Appends the value in decimal, as "%lld" would.
void AppendDecimal(std::string& strText, long long nValue);
// Appends the value in decimal with at least nWidth digits, zeros in front, as "%0*lld" would.
void AppendZeroPadded(std::string& strText, long long nValue, int nWidth);
