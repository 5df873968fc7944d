#include "links/Frames.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "links/Numbering.h"
#include "links/StatusLog.h"
#include "platform/Format.h"
#include "platform/ToolTraits.h"

namespace {

constexpr size_t kChecksumPieceSize = 2000;  // the file is summed in pieces of this size
constexpr int kPasswordSize = 4;

// Whether a packet of a class the rule completes carries a LEN byte and data.
bool HasData(const FrameRule& rule, uint8_t byClass, uint8_t byType) {
    if (byClass == CLASS_NEGO) {
        switch (byType) {
            case TYPE_SERVICE_ACK:
            case TYPE_SERVICE_NACK:
            case TYPE_VERSION_INF:
            case TYPE_START_ACK:
                return true;
            case TYPE_DATABASE_INF:
            case TYPE_DATABASE_RES:
                return rule.bDatabaseTypes;
            default:
                return false;
        }
    }
    switch (byType) {
        case TYPE_CHECKSUM_ACK:
        case TYPE_CHECKSUM_NACK:
        case TYPE_RESTART_ACK:
        case TYPE_DATA_ACK:
        case TYPE_DATA_NACK:
            return true;
        default:
            return false;
    }
}

// The one length the rule accepts for the frame that starts at p (n bytes there): 0 while too
// few bytes are there to tell, -1 for a class the rule never completes.
int RuleLength(const FrameRule& rule, const uint8_t* p, int n) {
    if (n < 2) {
        return 0;
    }
    if (p[1] < CLASS_NEGO || p[1] > rule.byLastClass) {
        return -1;
    }
    if (n < 3) {
        return 0;
    }
    if (!HasData(rule, p[1], p[2])) {
        return kFrameSizeNoData;
    }
    if (n < 4) {
        return 0;
    }
    return p[3] + kFrameOverhead;
}

// Whether the frame that starts with the STX at p can never be handed out in nMax bytes, however
// many bytes still come: the rule never completes its class, it wants more than nMax bytes, or the
// byte where it wants the ETX has come and is something else.
bool CanNeverComplete(const FrameRule& rule, const uint8_t* p, int n, int nMax) {
    const int nRuleLength = RuleLength(rule, p, n);
    if (nRuleLength < 0) {
        return true;
    }
    if (nRuleLength == 0) {
        return false;
    }
    if (nRuleLength > nMax) {
        return true;
    }
    return n >= nRuleLength && p[nRuleLength - 1] != ETX;
}

void DropFront(uint8_t* pData, int& nCount, int nDropped) {
    std::memmove(pData, pData + nDropped, static_cast<size_t>(nCount - nDropped));
    nCount -= nDropped;
}

int IndexOfFirstStx(const uint8_t* pData, int nCount) {
    const uint8_t* pStx = std::find(pData, pData + nCount, STX);
    return static_cast<int>(pStx - pData);
}

bool IsPasswordReqHead(const uint8_t* p) {
    return p[0] == STX && p[1] == CLASS_NEGO && p[2] == TYPE_PASSWORD_REQ && p[3] == kPasswordSize;
}

}  // namespace

bool AppendSendBuffer(const uint8_t* pBytes, int nLength) {
    if (nLength < 0 || (pBytes == nullptr && nLength > 0)) {
        return false;
    }
    int nNewCount = 0;
    const bool bAppended = g_abSendBuffer.WithLock([&](uint8_t* pData, int& nCount, int nCapacity) {
        if (nCount + nLength >= nCapacity) {
            return false;
        }
        std::memcpy(pData + nCount, pBytes, static_cast<size_t>(nLength));
        nCount += nLength;
        nNewCount = nCount;
        return true;
    });
    if (!bAppended) {
        MonitorPrint("SendBuffer is full!");
    } else if (GetToolTraits().linkTexts.bTraceSendBufferCount) {
        WriteTraceLinef("g_nCountSendBuffer is %d", nNewCount);
    }
    return bAppended;
}

bool AppendSendBuffer(const std::vector<uint8_t>& frame) {
    return AppendSendBuffer(frame.data(), static_cast<int>(frame.size()));
}

const FrameRule kDbFrameRule{
    .byLastClass = SVC_DOWNLOAD,
    .bDatabaseTypes = true,
};
const FrameRule kUpgradeFrameRule{
    .byLastClass = SVC_UPGRADE,
    .bDatabaseTypes = false,
};

bool IsCompletePacket(const uint8_t* pBuffer, int nLength, const FrameRule& rule) {
    if (pBuffer == nullptr || nLength < kFrameSizeNoData) {
        return false;
    }
    return RuleLength(rule, pBuffer, nLength) == nLength;
}

bool IsPacket(const uint8_t* pFrame, uint8_t byClass, uint8_t byType) {
    return pFrame != nullptr && pFrame[1] == byClass && pFrame[2] == byType;
}

int ExtractFrame(CSessionBuffer& buffer, uint8_t* pOut, int nMax, const FrameRule& rule) {
    if (pOut == nullptr || nMax < kFrameSizeNoData) {
        return -1;
    }
    return buffer.WithLock([&](uint8_t* pData, int& nCount, int) {
        DropFront(pData, nCount, IndexOfFirstStx(pData, nCount));
        if (nCount == 0) {
            return 0;
        }
        // From the STX on, a later STX is an ordinary byte. Only frames of at most nMax bytes are
        // looked for, so the copy never exceeds the caller's room.
        const int nScanEnd = std::min(nCount, nMax);
        for (int i = 1; i < nScanEnd; ++i) {
            if (pData[i] == ETX && IsCompletePacket(pData, i + 1, rule)) {
                std::memcpy(pOut, pData, static_cast<size_t>(i + 1));
                DropFront(pData, nCount, i + 1);
                return i + 1;
            }
        }
        // A front STX that can never begin a frame would hide every frame behind it: drop it.
        if (nCount > nMax || CanNeverComplete(rule, pData, nCount, nMax)) {
            DropFront(pData, nCount, 1);
            return -1;
        }
        return 0;
    });
}

bool CopyVersionText(const uint8_t* pFrame, int nFrameLength, int& nTextLength, std::string& strText) {
    nTextLength = 0;
    strText.clear();
    if (pFrame == nullptr || nFrameLength < kFrameOverhead) {
        return false;
    }
    const int nLen = pFrame[3];
    if (nLen + kFrameOverhead > nFrameLength) {
        return false;
    }
    strText.assign(reinterpret_cast<const char*>(pFrame + 4), static_cast<size_t>(nLen));
    nTextLength = nLen;
    return true;
}

bool CalcFileChecksum(const std::string& strPath, uint16_t& wSum, uint32_t dwOffset, uint32_t dwSize) {
    std::FILE* file = std::fopen(strPath.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    if (std::fseek(file, static_cast<long>(dwOffset), SEEK_SET) != 0) {
        std::fclose(file);
        return false;
    }
    WriteTraceLinef(" FilePosition : 0x%X, FileSize : 0x%X", static_cast<unsigned>(std::ftell(file)),
                    static_cast<unsigned>(dwSize));

    uint16_t wTotal = 0;
    uint8_t abPiece[kChecksumPieceSize];
    uint32_t dwLeft = dwSize;
    while (dwLeft > 0) {
        const size_t nWanted = std::min<size_t>(kChecksumPieceSize, dwLeft);
        const size_t nRead = std::fread(abPiece, 1, nWanted, file);
        for (size_t i = 0; i < nRead; ++i) {
            wTotal = static_cast<uint16_t>(wTotal + abPiece[i]);
        }
        dwLeft -= static_cast<uint32_t>(nRead);
        if (nRead < nWanted) {
            break;  // end of the file (or a read error, told below)
        }
    }
    const bool bReadFailed = std::ferror(file) != 0;
    std::fclose(file);
    if (bReadFailed) {
        return false;
    }
    wSum = wTotal;
    WriteTraceLinef("dwSum(wChecksum) = %04x(%04x)", static_cast<unsigned>(wTotal), static_cast<unsigned>(wTotal));
    return true;
}

std::vector<uint8_t> BuildPasswordReq(const AdminPassword& password) {
    if (password[0] == 0) {
        return {STX, CLASS_NEGO, TYPE_PASSWORD_REQ, 0x00, ETX};
    }
    return {STX, CLASS_NEGO, TYPE_PASSWORD_REQ, kPasswordSize, password[0], password[1], password[2], password[3],
            ETX};
}

std::vector<uint8_t> BuildServiceReq(uint8_t byService) {
    return {STX, CLASS_NEGO, TYPE_SERVICE_REQ, 0x01, byService, ETX};
}

std::vector<uint8_t> BuildVersionReq() { return {STX, CLASS_NEGO, TYPE_VERSION_REQ, ETX}; }

std::vector<uint8_t> BuildDatabaseInf(uint32_t dwBlockAddress, uint32_t dwBlockSize) {
    std::vector<uint8_t> frame = {STX, CLASS_NEGO, TYPE_DATABASE_INF, 0x08};
    for (const uint32_t dwValue : {dwBlockAddress, dwBlockSize}) {
        for (int nShift = 24; nShift >= 0; nShift -= 8) {
            frame.push_back(static_cast<uint8_t>(dwValue >> nShift));
        }
    }
    frame.push_back(ETX);
    return frame;
}

std::vector<uint8_t> BuildStartReq(uint8_t byService) {
    return {STX, CLASS_NEGO, TYPE_START_REQ, 0x01, byService, ETX};
}

std::vector<uint8_t> BuildChecksumInf(uint8_t byService, uint8_t byChecksumId, uint16_t wSum) {
    return {STX, byService, TYPE_CHECKSUM_INF, 0x03, byChecksumId, static_cast<uint8_t>(wSum >> 8),
            static_cast<uint8_t>(wSum & 0xFF), ETX};
}

std::vector<uint8_t> BuildRestartReq(uint8_t byService, uint8_t byRestartData) {
    return {STX, byService, TYPE_RESTART_REQ, 0x01, byRestartData, ETX};
}

std::vector<uint8_t> BuildFlashUpReq() { return {STX, SVC_UPGRADE, TYPE_FLASH_UP_REQ, ETX}; }

std::vector<uint8_t> BuildServiceEndInf(uint8_t byService, bool bRestart) {
    return {STX, CLASS_SERVICE_END, TYPE_SERVICE_END_INF, 0x02, byService, static_cast<uint8_t>(bRestart ? 1 : 0),
            ETX};
}

std::string DumpFrameBytes(const char* szHead, const uint8_t* pBytes, int nLength,
                           const std::vector<bool>& abLeftOut) {
    const int nCount = pBytes == nullptr ? 0 : std::max(nLength, 0);

    // The four data bytes behind every PASSWORD_REQ head (STX, class, type, LEN 4) are left out,
    // also when the dump ends inside them.
    std::vector<bool> abSkipped(static_cast<size_t>(nCount), false);
    std::copy_n(abLeftOut.begin(), std::min(abLeftOut.size(), abSkipped.size()), abSkipped.begin());
    for (int i = 0; i + 3 < nCount; ++i) {
        if (IsPasswordReqHead(pBytes + i)) {
            const int nEnd = std::min(i + 4 + kPasswordSize, nCount);
            std::fill(abSkipped.begin() + i + 4, abSkipped.begin() + nEnd, true);
            i = nEnd - 1;
        }
    }

    std::string strDump = FormatText("%s[%d]:", szHead == nullptr ? "" : szHead, nCount);
    for (int i = 0; i < nCount; ++i) {
        if (!abSkipped[static_cast<size_t>(i)]) {
            strDump += FormatText(" %02x", pBytes[i]);
        }
    }
    return strDump;
}
