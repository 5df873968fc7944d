// The CAPI message decoder on arbitrary bytes: every struct it hands out lies, length bytes and
// content, within the bytes given and within the message's own length.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "isdn/CapiMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    CapiMessage message;
    if (!DecodeCapiMessage(message, pData, nSize)) {
        return 0;
    }
    const size_t nEnd = message.nWireLength < nSize ? message.nWireLength : nSize;
    for (int i = 3; i < kCapiParamCount; ++i) {
        if (g_aCapiParamDesc[i].kind != CAPI_KIND_STRUCT) {
            continue;
        }
        const uint8_t* pStruct;
        std::memcpy(&pStruct, reinterpret_cast<const uint8_t*>(&message) + g_aCapiParamDesc[i].nOffset, sizeof pStruct);
        if (pStruct == nullptr) {
            continue;
        }
        if (pStruct < pData + 8 || pStruct >= pData + nEnd) {
            __builtin_trap();
        }
        const size_t nAt = size_t(pStruct - pData);
        size_t nStructSize = 1 + size_t(pStruct[0]);
        if (pStruct[0] == 0xFF) {
            if (nAt + 3 > nEnd) {
                __builtin_trap();
            }
            nStructSize = 3 + size_t(pStruct[1] | (pStruct[2] << 8));
        }
        if (nAt + nStructSize > nEnd) {
            __builtin_trap();
        }
    }
    // What decodes encodes again within a buffer of the same size.
    uint8_t abWire[0x10000];
    const size_t nEncoded = EncodeCapiMessage(message, abWire, sizeof abWire);
    if (nEncoded > sizeof abWire) {
        __builtin_trap();
    }
    return 0;
}
