#include "platform/ModemAnswerReader.h"

namespace {

constexpr size_t kMaxAnswerLength = 80;

bool StartsWith(const std::string& strText, const char* szHead) { return strText.rfind(szHead, 0) == 0; }

ModemReply ClassifyLine(const std::string& strLine) {
    if (strLine == "OK") {
        return ModemReply::Ok;
    }
    if (StartsWith(strLine, "CONNECT")) {
        return ModemReply::Connect;
    }
    if (strLine == "BUSY") {
        return ModemReply::Busy;
    }
    if (strLine == "NO CARRIER" || strLine == "NO ANSWER" || strLine == "NO DIALTONE" || strLine == "NO DIAL TONE") {
        return ModemReply::NoCarrier;
    }
    if (strLine == "ERROR") {
        return ModemReply::Error;
    }
    return ModemReply::None;
}

}  // namespace

ModemReply CModemAnswerReader::Take(char c) {
    if (c != '\r' && c != '\n') {
        m_strLine.push_back(c);
        if (m_strLine.size() > kMaxAnswerLength) {
            m_strLine.clear();
        }
        return ModemReply::None;
    }
    const ModemReply reply = ClassifyLine(m_strLine);
    m_strLine.clear();
    return reply;
}
