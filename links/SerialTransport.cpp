#include "links/SerialTransport.h"

#include <algorithm>

#include "links/AccessExchange.h"
#include "links/Frames.h"
#include "links/JobState.h"
#include "links/Numbering.h"
#include "links/StatusLog.h"
#include "links/SystemChecks.h"
#include "platform/Event.h"
#include "platform/ProfileKeys.h"

namespace {

constexpr Milliseconds kReaderPause{500};
constexpr Milliseconds kAccessStartPause{1000};
constexpr int kReaderMaxWaits = 10;    // per count of SERIAL_ReadPacket
constexpr int kPromptPasses = 7;
constexpr int kPromptReadSize = 256;
constexpr uint8_t kCarriageReturn = 0x0D;

// Every frame the extraction can never hand out drops its front STX, so rescanning always ends.
int TakePendingFrame(const FrameRule& rule, uint8_t* pBuffer, int nSize) {
    int nFrame = ExtractFrame(g_abRecvBuffer, pBuffer, nSize, rule);
    for (int nLeft = g_abRecvBuffer.Count(); nFrame < 0 && nLeft >= 0; --nLeft) {
        nFrame = ExtractFrame(g_abRecvBuffer, pBuffer, nSize, rule);
    }
    return std::max(nFrame, 0);
}

}  // namespace

std::vector<bool> CAccessWordMask::MaskPiece(const uint8_t* pBytes, int nCount) {
    std::vector<bool> abMasked(static_cast<size_t>(std::max(nCount, 0)), false);
    if (m_strWord.empty() || abMasked.empty()) {
        return abMasked;
    }
    // The letters matched at the end of the last piece, then this piece.
    std::string strStream = m_strWord.substr(0, m_nMatched);
    const size_t nCarried = strStream.size();
    strStream.append(reinterpret_cast<const char*>(pBytes), abMasked.size());

    auto maskStreamRange = [&](size_t nBegin, size_t nEnd) {
        for (size_t i = std::max(nBegin, nCarried); i < nEnd; ++i) {
            abMasked[i - nCarried] = true;
        }
    };
    for (size_t nAt = strStream.find(m_strWord); nAt != std::string::npos; nAt = strStream.find(m_strWord, nAt + 1)) {
        maskStreamRange(nAt, nAt + m_strWord.size());
    }
    // The longest tail that begins the word may go on in the next piece.
    m_nMatched = 0;
    for (size_t nTail = std::min(m_strWord.size() - 1, strStream.size()); nTail > 0; --nTail) {
        if (strStream.compare(strStream.size() - nTail, nTail, m_strWord, 0, nTail) == 0) {
            m_nMatched = nTail;
            maskStreamRange(strStream.size() - nTail, strStream.size());
            break;
        }
    }
    return abMasked;
}

void PauseOnFreshEvent(Milliseconds duration) {
    CEvent evPause(CEvent::Reset::Manual, false);
    evPause.WaitFor(duration);
}

const CPacketLinkTraits kSerialLinkTraits{
    .szNegoStartMissing = ": Fail to receive NEGO_START",
    .szServiceRequested = "..Up/down Service is being requested",
    .szServiceConfirmed = " : Up/down Service was confirmed",
    .szBlockAddressFormat = " DB Address = 0x%X, DB Size = 0x%X",
    .pfnDbSizeType = SerialDbSizeType,
    .frameRule = kDbFrameRule,
    .bReceiveQueue = true,
    .nEnterTries = 3,
    .szEnterFailed = "..sending ENTER fail",
};

CSerialLink::CSerialLink(CSerialIo& io, std::string strAccessWord, const CPacketLinkTraits& traits)
    : m_io(io), m_strAccessWord(std::move(strAccessWord)), m_receivedMask(m_strAccessWord), m_traits(traits) {}

std::string CSerialLink::DumpReceived(const char* szHead, const uint8_t* pBytes, int nCount) {
    return DumpFrameBytes(szHead, pBytes, nCount, m_receivedMask.MaskPiece(pBytes, nCount));
}

std::string CSerialLink::MaskReceivedText(const uint8_t* pBytes, int nCount) {
    const std::vector<bool> abMasked = m_receivedMask.MaskPiece(pBytes, nCount);
    std::string strText;
    for (size_t i = 0; i < abMasked.size(); ++i) {
        const char c = static_cast<char>(pBytes[i]);
        // One line of plain text: control bytes would break the trace's lines.
        strText += abMasked[i] ? '*' : (c >= 0x20 && c < 0x7F ? c : '.');
    }
    return strText;
}

bool CSerialLink::SendFrame(const std::vector<uint8_t>& frame) {
    return AppendSendBuffer(frame) && SERIAL_WriteData(*this);
}

int CSerialLink::ReadPacket(uint8_t* pBuffer, int nSize) { return SERIAL_ReadPacket(*this, pBuffer, nSize); }

bool CSerialLink::IsLinkLost() { return SERIAL_IsLinkLost(); }

const CPacketLinkTraits& CSerialLink::Traits() const { return m_traits; }

bool SERIAL_IsLinkLost() { return ReadProfileInt(kProfConnectionType) == CONN_MODEM && !g_bCallConnected.load(); }

bool SERIAL_Open(CSerialPort& port, const std::string& strPortText, int nBaudIndex) {
    return port.Open(strPortText, nBaudIndex);
}

bool SERIAL_Close(CSerialPort& port) { return port.Close(); }

bool SERIAL_WriteData(CSerialLink& link) {
    const std::vector<uint8_t> abPending = g_abSendBuffer.Pending();
    const int nCount = static_cast<int>(abPending.size());
    const bool bWritten = link.Io().Write(abPending.data(), nCount);
    g_abSendBuffer.Clear();
    if (!bWritten) {
        return false;
    }
    CAccessWordMask mask(link.AccessWord());
    MonitorPrint(DumpFrameBytes("WriteData", abPending.data(), nCount, mask.MaskPiece(abPending.data(), nCount)));
    return true;
}

namespace {

// The text reader of a tool without the receive queue: the port's bytes gather behind those the
// session receive buffer still holds, at most as many as it has room for.
int ReadDataIntoRecvBuffer(CSerialLink& link, uint8_t* pBuffer, int nCount) {
    const int nRoom = g_abRecvBuffer.Size() - g_abRecvBuffer.Count();
    std::vector<uint8_t> abPiece(static_cast<size_t>(std::max(nRoom, 0)));
    const int nRead = nRoom > 0 ? link.Io().Read(abPiece.data(), nRoom) : 0;
    if (nRead > 0) {
        g_abRecvBuffer.Append(abPiece.data(), nRead);
    }
    if (nRead <= 0 && g_abRecvBuffer.Count() == 0) {
        return -1;
    }
    return g_abRecvBuffer.WithLock([&](uint8_t* pData, int& nPending, int) {
        const int nTaken = std::clamp(nCount, 0, nPending);
        std::copy(pData, pData + nTaken, pBuffer);
        std::copy(pData + nTaken, pData + nPending, pData);
        nPending -= nTaken;
        return nTaken;
    });
}

}  // namespace

int SERIAL_ReadData(CSerialLink& link, uint8_t* pBuffer, int nCount) {
    if (!link.Traits().bReceiveQueue) {
        return ReadDataIntoRecvBuffer(link, pBuffer, nCount);
    }
    // Read no more than the queue can keep, so that nothing is dropped.
    const int nRoom = std::min(g_abRecvBuffer.Size(), g_ReceiveQueue.GetFreeSpace());
    std::vector<uint8_t> abPiece(static_cast<size_t>(std::max(nRoom, 0)));
    const int nRead = nRoom > 0 ? link.Io().Read(abPiece.data(), nRoom) : 0;
    if (nRead > 0) {
        g_ReceiveQueue.Write(abPiece.data(), nRead);
    }
    // Bytes of an earlier read still waiting are handed out too: a long banner must not hide the
    // prompt behind it.
    if (nRead <= 0 && g_ReceiveQueue.IsEmpty()) {
        return -1;
    }
    return g_ReceiveQueue.Read(pBuffer, nCount);
}

int SERIAL_ReadPacket(CSerialLink& link, uint8_t* pBuffer, int nSize) {
    if (pBuffer == nullptr || nSize < kFrameSizeNoData) {
        return -1;
    }
    int nFrame = TakePendingFrame(link.Traits().frameRule, pBuffer, nSize);
    if (nFrame > 0) {
        return nFrame;
    }

    int nEmptyWaits = 0;
    int nFramelessWaits = 0;
    std::vector<uint8_t> abPiece;
    for (;;) {
        const int nRoom = g_abRecvBuffer.Size() - g_abRecvBuffer.Count();
        abPiece.resize(static_cast<size_t>(std::max(nRoom, 0)));
        const int nNew = nRoom > 0 ? link.Io().Read(abPiece.data(), nRoom) : 0;
        if (nNew <= 0) {
            if (nEmptyWaits >= kReaderMaxWaits) {
                return -1;
            }
            ++nEmptyWaits;
            PauseOnFreshEvent(kReaderPause);
            MonitorPrint(".");
            continue;
        }

        const std::string strDump = link.DumpReceived("ReadData", abPiece.data(), nNew);
        if (link.Traits().bReceivedDumpIsStatusLine) {
            MonitorPrint(strDump);
        } else {
            WriteTraceLine(strDump);
        }
        g_abRecvBuffer.Append(abPiece.data(), nNew);
        nFrame = TakePendingFrame(link.Traits().frameRule, pBuffer, nSize);
        if (nFrame > 0) {
            return nFrame;
        }
        if (nFramelessWaits >= kReaderMaxWaits) {
            return -1;
        }
        ++nFramelessWaits;
        PauseOnFreshEvent(kReaderPause);
        MonitorPrint(".  ");
    }
}

bool SERIAL_SendEnter(CSerialLink& link) {
    const uint8_t byEnter = kCarriageReturn;
    return AppendSendBuffer(&byEnter, 1) && SERIAL_WriteData(link);
}

bool SERIAL_WaitPrompt(CSerialLink& link) {
    int nMatched = 0;
    uint8_t abRead[kPromptReadSize];
    for (int nPass = 1; nPass <= kPromptPasses; ++nPass) {
        PauseOnFreshEvent(kReaderPause);
        const int nRead = SERIAL_ReadData(link, abRead, kPromptReadSize);
        if (nRead > 0) {
            // The prompt's characters in order; anything between them is skipped.
            for (int i = 0; i < nRead; ++i) {
                if (abRead[i] == static_cast<uint8_t>(kPrompt[nMatched]) && ++nMatched == kPromptLength) {
                    return true;
                }
            }
            const std::string strText = link.MaskReceivedText(abRead, nRead);
            if (link.Traits().bReceivedDumpIsStatusLine) {
                MonitorPrint(strText);
            } else {
                WriteTraceLine(strText);
            }
        } else if (nPass % 2 == 0) {
            MonitorPrint(". ");
        }
    }
    return false;
}

bool SERIAL_SendAccessWord(CSerialLink& link) {
    std::vector<uint8_t> abWord(link.AccessWord().begin(), link.AccessWord().end());
    abWord.push_back(kCarriageReturn);
    return AppendSendBuffer(abWord) && SERIAL_WriteData(link);
}

bool SERIAL_AccessSystem(CSerialLink& link) {
    if (SERIAL_IsLinkLost()) {
        return false;
    }
    ClockSleep(kAccessStartPause);

    // The modem call's far end shows its prompt by itself; a serial system is woken with Enter.
    AccessStart start = AccessStart::WaitPrompt;
    if (ReadProfileInt(kProfConnectionType) != CONN_MODEM) {
        link.Io().PurgeRx();
        start = AccessStart::Enter;
    }
    const AccessCalls calls{[&] { return SERIAL_SendEnter(link); }, [&] { return SERIAL_WaitPrompt(link); },
                            [&] { return SERIAL_SendAccessWord(link); }};
    return RunAccessExchange(link, calls, start);
}
