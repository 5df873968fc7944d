#include "sim/SimModemLine.h"

#include <chrono>
#include <thread>

#include "sim/SimStream.h"

namespace {

constexpr size_t kMaxCommandLength = 128;
constexpr SimMilliseconds kReadSlice{20};
constexpr SimMilliseconds kWriteLimit{1000};

void SendText(CSimStream& stream, const std::string& strText) {
    stream.Write({reinterpret_cast<const uint8_t*>(strText.data()), strText.size()}, kWriteLimit);
}

}  // namespace

CSimModemLine::CSimModemLine(const SimConfig& config) : m_config(config), m_pty(config) {}

CSimStream* CSimModemLine::WaitForPeer(SimMilliseconds timeout) {
    CSimStream* pStream = m_pty.WaitForPeer(timeout);
    if (!pStream) {
        return nullptr;
    }
    m_pStream = pStream;
    const auto tDeadline = std::chrono::steady_clock::now() + timeout;
    uint8_t abBuffer[64];
    while (std::chrono::steady_clock::now() < tDeadline) {
        const int nRead = pStream->Read(abBuffer, kReadSlice);
        if (nRead < 0) {
            // The PC closed the device: the line waits for its next opening.
            m_strCommand.clear();
            m_pty.EndJob(SimSessionEnd::LineClosedByPc);
            return nullptr;
        }
        for (int i = 0; i < nRead; ++i) {
            const char c = static_cast<char>(abBuffer[i]);
            if (c != '\r') {
                // The escape sequence "+++" and line feeds are no part of a command.
                if (c != '\n' && !(c == '+' && m_strCommand.empty()) && m_strCommand.size() < kMaxCommandLength) {
                    m_strCommand.push_back(c);
                }
                continue;
            }
            const std::string strCommand = m_strCommand;
            m_strCommand.clear();
            if (Answer(*pStream, strCommand)) {
                return pStream;
            }
        }
    }
    return nullptr;
}

bool CSimModemLine::Answer(CSimStream& stream, const std::string& strCommand) {
    if (strCommand.rfind("ATD", 0) != 0) {
        if (strCommand.rfind("AT", 0) == 0) {
            SendText(stream, "\r\nOK\r\n");
        }
        return false;
    }
    switch (m_config.eModemAnswer) {
        case SimModemAnswer::Connect:
            SendText(stream, "\r\nCONNECT 38400\r\n");
            std::this_thread::sleep_for(m_config.promptPause);
            return true;
        case SimModemAnswer::Busy:
            SendText(stream, "\r\nBUSY\r\n");
            return false;
        case SimModemAnswer::NoCarrier:
            SendText(stream, "\r\nNO CARRIER\r\n");
            return false;
        case SimModemAnswer::Silence:
            return false;
    }
    return false;
}

void CSimModemLine::EndJob(SimSessionEnd eEnd) {
    m_strCommand.clear();
    m_pty.EndJob(eEnd);
}

void CSimModemLine::Drop() {
    if (m_pStream && m_pStream->IsOpen()) {
        SendText(*m_pStream, "\r\nNO CARRIER\r\n");
    }
    m_pty.Drop();
}

std::unique_ptr<CSimLine> MakeSimModemLine(const SimConfig& config, std::string& strError) {
    auto pLine = std::make_unique<CSimModemLine>(config);
    if (!pLine->Open(strError)) {
        return nullptr;
    }
    return pLine;
}
