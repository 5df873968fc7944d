// The protocol file's message trace on arbitrary bytes (the data of a DATA_B3 message being the
// bytes behind the message): every text handed out is terminated within the protocol buffer.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "isdn/CapiMessage.h"
#include "isdn/CapiTrace.h"
#include "isdn/ProtocolOutput.h"

namespace {

char g_szText[kProtocolTextSize];

void CheckText(const char* szText, int, const uint8_t*, size_t) {
    if (szText != g_szText || std::memchr(g_szText, '\0', sizeof g_szText) == nullptr) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    SetProtocolOutput(g_szText, sizeof g_szText, CheckText);
    const size_t nMessage = nSize >= 2 ? CapiWireLength(pData) : 0;
    const size_t nWire = nMessage < nSize ? nMessage : nSize;
    TraceCapiMessage(pData, nWire, pData + nWire, nSize - nWire);
    ProtocolPrintf("%.*s", int(nSize), reinterpret_cast<const char*>(pData));
    return 0;
}
