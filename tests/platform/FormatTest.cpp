// The number texts built without printf, held against printf itself, and formatting of texts
// longer than the one-pass room.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>

#include "platform/Format.h"

namespace {

TEST(FormatTest, NumberTextsAreWhatPrintfWrites) {
    const long long values[] = {0, 5, -5, 9, 10, 59, 99, 100, -100, 1023, 65536, 8388608, INT_MAX, INT_MIN,
                                LLONG_MAX, LLONG_MIN};
    for (const long long nValue : values) {
        for (const int nWidth : {1, 2, 3}) {
            char szExpected[64];
            std::snprintf(szExpected, sizeof szExpected, "%0*lld", nWidth, nValue);
            std::string strText = "x";
            AppendZeroPadded(strText, nValue, nWidth);
            EXPECT_EQ(strText, std::string("x") + szExpected) << nValue << " in " << nWidth;
        }
        std::string strDecimal;
        AppendDecimal(strDecimal, nValue);
        EXPECT_EQ(strDecimal, std::to_string(nValue));
    }
}

TEST(FormatTest, TextsOfAnyLength) {
    EXPECT_EQ(FormatText("%s", ""), "");
    EXPECT_EQ(FormatText("Sub Packet #%d (%s)", 7, "ZCRCQ"), "Sub Packet #7 (ZCRCQ)");
    for (const size_t nLength : {511u, 512u, 513u, 5000u}) {
        const std::string strLong(nLength, 'a');
        EXPECT_EQ(FormatText("[%s]", strLong.c_str()), "[" + strLong + "]") << nLength;
    }
}

}  // namespace
