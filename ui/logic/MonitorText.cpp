#include "ui/logic/MonitorText.h"

void CMonitorText::AppendLine(const std::string& strLine) {
    m_strText += strLine;
    if (strLine.empty() || strLine.front() != '.') {
        m_strText += "\r\n";
    }
}

std::string MonitorBanner(const std::string& strTitleLine) {
    const std::string strRule = "               ===============================\r\n";
    return " \r\n" + strRule + strTitleLine + "\r\n" + strRule;
}

void CMonitorText::SetBanner(const std::string& strBanner) {
    m_strText = strBanner;
    ++m_nGeneration;
}

std::string MonitorDisplayText(const std::string& strText) {
    std::string strShown;
    strShown.reserve(strText.size());
    for (size_t n = 0; n < strText.size(); ++n) {
        if (strText[n] == '\r' && n + 1 < strText.size() && strText[n + 1] == '\n') {
            continue;
        }
        strShown += strText[n];
    }
    return strShown;
}
