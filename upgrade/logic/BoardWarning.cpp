#include "upgrade/logic/BoardWarning.h"

#include <cstdlib>

namespace {

constexpr const char* kKoreanCaption = "주의";
constexpr const char* kEnglishCaption = "Warning";
constexpr const char* kResourceCaption = " Warning!";

constexpr const char* kKoreanTitle = "# TKX-900 KQX 종류를 반드시 확인하세요!";
constexpr const char* kKoreanText =
    "현재 TKX-900 주제어보드가 KQXN이 아닌 경우 Version 3.7이상으로의 Upgrade시 시스템이 Down되니 반드시 "
    "확인후 진행하시기 바랍니다. 만약 KQX인 경우 KQXN으로 반드시 교체후 진행바랍니다.";
constexpr const char* kEnglishTitle = "# Please check what kind of KQX Board is!";
constexpr const char* kEnglishText =
    "If the main board isn't KQXN and you upgrade the version 3.7 or later, the system will shut down. So, you "
    "should replace KQX by KQXN";

}  // namespace

SystemLanguage SystemLanguageOfLocale(const std::string& strLocale) {
    if (strLocale.empty() || strLocale == "C" || strLocale.starts_with("C.") || strLocale == "POSIX") {
        return SystemLanguage::English;
    }
    // "ll" or "ll_CC...": the language is the part before '_', '.' or '@'.
    const std::string strLanguage = strLocale.substr(0, strLocale.find_first_of("_.@"));
    if (strLanguage == "ko") {
        return SystemLanguage::Korean;
    }
    if (strLanguage == "en") {
        return SystemLanguage::English;
    }
    return SystemLanguage::Other;
}

SystemLanguage CurrentSystemLanguage() {
    for (const char* szName : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* szValue = std::getenv(szName);
        if (szValue != nullptr && *szValue != '\0') {
            return SystemLanguageOfLocale(szValue);
        }
    }
    return SystemLanguageOfLocale("");
}

BoardWarningTexts BoardWarningFor(SystemLanguage language) {
    switch (language) {
        case SystemLanguage::Korean:
            return {kKoreanCaption, kKoreanTitle, kKoreanText};
        case SystemLanguage::English:
            return {kEnglishCaption, kEnglishTitle, kEnglishText};
        case SystemLanguage::Other:
            break;
    }
    return {kResourceCaption, kEnglishTitle, kEnglishText};
}
