// The board warning of the upgrade tool: shown once per run, on the first OK of the System
// Selection step with TKX-900, in Korean on a Korean system and in English on any other. The
// system's language is that of its locale (LC_ALL, else LC_MESSAGES, else LANG).
#pragma once

#include <string>

enum class SystemLanguage { Korean, English, Other };

// "ko..." Korean; "en...", "C", "POSIX" and an empty locale English; any other language Other.
SystemLanguage SystemLanguageOfLocale(const std::string& strLocale);
SystemLanguage CurrentSystemLanguage();

struct BoardWarningTexts {
    std::string strCaption;  // "주의", "Warning", or the resource's " Warning!"
    std::string strTitle;    // the one-line title
    std::string strText;     // the body
};

BoardWarningTexts BoardWarningFor(SystemLanguage language);
