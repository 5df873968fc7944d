#include "isdn/CapiTrace.h"

#include <cctype>
#include <chrono>
#include <cstring>
#include <vector>

#include "isdn/CapiMessage.h"
#include "isdn/ProtocolOutput.h"
#include "links/PacketTable.h"

namespace {

const auto g_tProcessStart = std::chrono::steady_clock::now();

const uint8_t* StructField(const CapiMessage& message, uint8_t byEntry) {
    const uint8_t* pStruct;
    std::memcpy(&pStruct, reinterpret_cast<const uint8_t*>(&message) + g_aCapiParamDesc[byEntry].nOffset,
                sizeof pStruct);
    return pStruct;
}

uint64_t IntegerField(const CapiMessage& message, uint8_t byEntry, size_t nWidth) {
    uint64_t qValue = 0;
    std::memcpy(&qValue, reinterpret_cast<const uint8_t*>(&message) + g_aCapiParamDesc[byEntry].nOffset, nWidth);
    return qValue;  // little-endian host
}

// The data bytes of one block. Only a PASSWORD_REQ frame at the block's start carries the password:
// with LEN 4 its four bytes are left out, with LEN 0 there is none. Every other block is shown whole.
void TraceDataBytes(const uint8_t* pData, size_t nLength) {
    const bool bPassword = nLength >= 4 && pData[0] == STX && pData[1] == CLASS_NEGO &&
                           pData[2] == TYPE_PASSWORD_REQ && pData[3] == 4;
    if (!bPassword) {
        TraceBytes(pData, nLength);
        return;
    }
    std::vector<uint8_t> shown(pData, pData + 4);  // STX, class, type and LEN
    if (nLength > 8) {
        shown.insert(shown.end(), pData + 8, pData + nLength);
    }
    TraceBytes(shown.data(), shown.size());
}

void TraceCapiStruct(const uint8_t* pStruct) {
    if (pStruct[0] == 0xFF) {
        TraceBytes(pStruct + 3, size_t(pStruct[1] | (pStruct[2] << 8)));
    } else {
        TraceBytes(pStruct + 1, pStruct[0]);
    }
}

// Traces the entries from nPos up to the end entry that closes them; returns the position after it.
size_t TraceCapiParams(const CapiMessage& message, const uint8_t* pList, size_t nPos, int nDepth,
                       const uint8_t* pData, size_t nDataLength) {
    const int nWidth = 32 - nDepth;
    const int nIndent = 2 + (nDepth - 1);
    for (;; ++nPos) {
        const uint8_t byEntry = pList[nPos];
        const char* szName = g_apszCapiParamName[byEntry];
        switch (g_aCapiParamDesc[byEntry].kind) {
        case CAPI_KIND_END:
            return nPos + 1;
        case CAPI_KIND_BYTE:
            ProtocolAppendf("%*s%-*s = 0x%02x\n", nIndent, "", nWidth, szName, unsigned(IntegerField(message, byEntry, 1)));
            break;
        case CAPI_KIND_WORD:
            ProtocolAppendf("%*s%-*s = 0x%04x\n", nIndent, "", nWidth, szName, unsigned(IntegerField(message, byEntry, 2)));
            break;
        case CAPI_KIND_DWORD:
            if (byEntry == CAPI_PARAM_DATA) {
                ProtocolAppendf("%*s%-*s = ", nIndent, "", nWidth, szName);
                TraceDataBytes(pData, nDataLength);
                ProtocolAppendf("\n");
            } else {
                ProtocolAppendf("%*s%-*s = 0x%08lx\n", nIndent, "", nWidth, szName,
                                static_cast<unsigned long>(IntegerField(message, byEntry, 4)));
            }
            break;
        case CAPI_KIND_QWORD:
            break;  // Data64: the data's address, shown as the Data line's bytes
        case CAPI_KIND_STRUCT: {
            const uint8_t* pStruct = StructField(message, byEntry);
            ProtocolAppendf("%*s%-*s = ", nIndent, "", nWidth, szName);
            if (pStruct == nullptr || pStruct[0] == 0) {
                ProtocolAppendf("default");
            } else {
                TraceCapiStruct(pStruct);
            }
            ProtocolAppendf("\n");
            break;
        }
        case CAPI_KIND_MULTI: {
            if (IntegerField(message, byEntry, 4) == MULTI_DEFAULT) {
                ProtocolAppendf("%*s%-*s = default\n", nIndent, "", nWidth, szName);
                int nNested = 1;
                while (nNested > 0) {
                    const uint8_t byMember = pList[++nPos];
                    nNested += g_aCapiParamDesc[byMember].kind == CAPI_KIND_MULTI ? 1 : 0;
                    nNested -= byMember == CAPI_PARAM_END ? 1 : 0;
                }
            } else {
                ProtocolAppendf("%*s%-*s\n", nIndent, "", nWidth, szName);
                nPos = TraceCapiParams(message, pList, nPos + 1, nDepth + 1, pData, nDataLength) - 1;
            }
            break;
        }
        }
    }
}

}  // namespace

void TraceBytes(const uint8_t* pBytes, size_t nCount) {
    bool bInRun = false;
    for (size_t i = 0; i < nCount; ++i) {
        const uint8_t by = pBytes[i];
        if (std::isalnum(by) || by == ' ') {
            ProtocolAppendf(bInRun ? ">%c" : "%c", by);
            bInRun = false;
        } else {
            ProtocolAppendf(bInRun ? " %02x" : "<%02x", by);
            bInRun = true;
        }
    }
    if (bInRun) {
        ProtocolAppendf(">");
    }
}

void TraceCapiMessage(const uint8_t* pWire, size_t nWireSize, const uint8_t* pData, size_t nDataLength) {
    CapiMessage message;
    if (!IsProtocolOutputOn() || !DecodeCapiMessage(message, pWire, nWireSize)) {
        return;
    }
    const long nMillis = long(std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now() - g_tProcessStart)
                                  .count());
    ProtocolBeginText();
    ProtocolAppendf("\n%-26s ID=%03d #0x%04x LEN=%04d     %02ld:%02ld:%02ld:%02ld\n",
                    GetCapiMessageName(message.Command, message.Subcommand), message.ApplID,
                    message.MessageNumber, int(message.nWireLength), nMillis / 3600000, nMillis / 60000 % 60,
                    nMillis / 1000 % 60, nMillis / 10 % 100);
    if (const uint8_t* pList = GetParamList(message.Command, message.Subcommand)) {
        TraceCapiParams(message, pList, 0, 1, pData, nDataLength);
    }
    ProtocolHandOut(PROTOCOL_KIND_TRACE, pWire, nWireSize);
}
