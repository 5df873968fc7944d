#include "dbtool/logic/MonitorText.h"

void CMonitorText::AppendLine(const std::string& strLine) {
    m_strText += strLine;
    if (strLine.empty() || strLine.front() != '.') {
        m_strText += "\r\n";
    }
}

void CMonitorText::SetBanner() {
    m_strText = kMonitorBanner;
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
