#include "isdn/ProtocolOutput.h"

#include <cstdarg>

#include "isdn/CapiMessage.h"
#include "isdn/CapiNames.h"

namespace {

char g_szProtocolText[kProtocolTextSize];

char* g_pText = nullptr;
size_t g_nTextSize = 0;
size_t g_nWritePos = 0;
ProtocolOutputFn g_pOutput = nullptr;

void FormatAt(size_t nPos, const char* szFormat, va_list args) {
    const int n = vsnprintf(g_pText + nPos, g_nTextSize - nPos, szFormat, args);
    if (n > 0) {
        const size_t nRoom = g_nTextSize - nPos - 1;
        g_nWritePos = nPos + (size_t(n) < nRoom ? size_t(n) : nRoom);
    }
}

}  // namespace

FILE* g_pProtocolFile = nullptr;

void SetProtocolOutput(char* pBuffer, size_t nBufferSize, ProtocolOutputFn output) {
    const bool bOn = pBuffer != nullptr && nBufferSize > 0 && output != nullptr;
    g_pText = bOn ? pBuffer : nullptr;
    g_nTextSize = bOn ? nBufferSize : 0;
    g_pOutput = bOn ? output : nullptr;
    g_nWritePos = 0;
    if (bOn) {
        g_pText[0] = '\0';
    }
}

bool IsProtocolOutputOn() { return g_pOutput != nullptr; }

void ProtocolPrintf(const char* szFormat, ...) {
    if (!IsProtocolOutputOn()) {
        return;
    }
    va_list args;
    va_start(args, szFormat);
    FormatAt(0, szFormat, args);
    va_end(args);
    g_pOutput(g_pText, PROTOCOL_KIND_TEXT, nullptr, 0);
    ProtocolBeginText();
}

void ProtocolBeginText() {
    if (IsProtocolOutputOn()) {
        g_nWritePos = 0;
        g_pText[0] = '\0';
    }
}

void ProtocolAppendf(const char* szFormat, ...) {
    if (!IsProtocolOutputOn()) {
        return;
    }
    va_list args;
    va_start(args, szFormat);
    FormatAt(g_nWritePos, szFormat, args);
    va_end(args);
}

void ProtocolHandOut(int nKind, const uint8_t* pWire, size_t nWireSize) {
    if (IsProtocolOutputOn()) {
        g_pOutput(g_pText, nKind, pWire, nWireSize);
        ProtocolBeginText();
    }
}

bool OpenProtocolFile(const std::string& strBase) {
    g_pProtocolFile = std::fopen((strBase + ".prt").c_str(), "w");
    if (g_pProtocolFile == nullptr) {
        ProtocolPrintf("Can't open protocol-file !!\n");
        return false;
    }
    SetProtocolOutput(g_szProtocolText, sizeof g_szProtocolText, ProtocolFileOutput);
    return true;
}

void CloseProtocolFile() {
    SetProtocolOutput(nullptr, 0, nullptr);
    if (g_pProtocolFile != nullptr) {
        std::fclose(g_pProtocolFile);
        g_pProtocolFile = nullptr;
    }
}

void ProtocolFileOutput(const char* szText, int nKind, const uint8_t* pWire, size_t nWireSize) {
    if (g_pProtocolFile == nullptr) {
        return;
    }
    std::fputs(szText, g_pProtocolFile);
    CapiMessage message;
    if (nKind == PROTOCOL_KIND_TRACE && DecodeCapiMessage(message, pWire, nWireSize)) {
        if (message.Info != 0) {
            std::fprintf(g_pProtocolFile, "  Info 0x%04X: %s\n", message.Info, InfoValueText(message.Info));
        }
        if (message.Reason != 0) {
            std::fprintf(g_pProtocolFile, "  Reason 0x%04X: %s\n", message.Reason, InfoValueText(message.Reason));
        }
        if (message.Reason_B3 != 0) {
            std::fprintf(g_pProtocolFile, "  Reason_B3 0x%04X: %s\n", message.Reason_B3,
                         InfoValueText(message.Reason_B3));
        }
    }
    std::fflush(g_pProtocolFile);
}
