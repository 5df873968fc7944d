#include "transfer/ZmodemText.h"

#include <algorithm>

#include "platform/Format.h"

std::string StripPath(const std::string& strPath) {
    const size_t nCut = strPath.find_last_of("/\\:");
    return nCut == std::string::npos ? strPath : strPath.substr(nCut + 1);
}

long OctalToInt(const char* szText) {
    unsigned long nValue = 0;
    for (; *szText >= '0' && *szText <= '7'; ++szText) {
        nValue = (nValue << 3) | static_cast<unsigned long>(*szText - '0');
    }
    return static_cast<long>(nValue);
}

std::string PieceTraceLine(uint64_t dwFilePosition, const uint8_t* pBytes, int nCount) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string strLine = "> Curr[0x";
    const auto dwShown = static_cast<uint32_t>(dwFilePosition);
    for (int nShift = 28; nShift >= 0; nShift -= 4) {
        strLine += kDigits[(dwShown >> nShift) & 0x0F];
    }
    strLine += "] ";
    for (int n = 0; n < std::min(nCount, 10); ++n) {
        strLine += ' ';
        strLine += kDigits[pBytes[n] >> 4];
        strLine += kDigits[pBytes[n] & 0x0F];
    }
    return strLine;
}

std::string LastPieceTrace(const uint8_t* pBytes, int nCount) {
    std::string strText = FormatText("Last sent %d bytes :", nCount);
    for (int n = 0; n < nCount; ++n) {
        if (n % 16 == 0) {
            strText += '\n';
        }
        strText += FormatText(" %02x", pBytes[n]);
    }
    return strText;
}
