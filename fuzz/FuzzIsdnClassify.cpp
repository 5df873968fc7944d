// The sorting of received ISDN blocks on arbitrary bytes: the first byte picks the sorting (its top
// bit: the upgrade tool's) and the session's service, the rest is the block. Whatever the block,
// the version text stays terminated inside its buffer, and the receive queue holds only whole
// entries: a length and that many bytes; the upgrade's sorting queues nothing.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "isdn/ConnectionHooks.h"
#include "isdn/ConnectionManager.h"
#include "isdn/IsdnReplies.h"
#include "links/JobState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    if (nSize < 1 || nSize - 1 > kMaxBDataLength) {
        return 0;
    }
    static const uint8_t kServices[] = {0x11, 0x12, 0x13};
    const bool bUpgrade = (pData[0] & 0x80) != 0;
    g_bySessionService = bUpgrade ? kServices[0] : kServices[pData[0] % 3];
    g_ReceiveQueue.Reset(16384);
    g_nRxBlockLength = nSize - 1;
    std::memcpy(g_abRxBlock, pData + 1, g_nRxBlockLength);
    ISDN_ResetReplies();
    if (bUpgrade) {
        ISDN_ClassifyUpgradePacket();
    } else {
        ISDN_ClassifyPacket();
    }

    if (std::memchr(g_szIsdnVersionText, 0, sizeof g_szIsdnVersionText) == nullptr) {
        __builtin_trap();
    }
    const int nQueued = g_ReceiveQueue.GetCount();
    if (bUpgrade && nQueued != 0) {
        __builtin_trap();
    }
    if (nQueued != 0) {
        uint16_t wLength = 0;
        if (g_ReceiveQueue.Read(reinterpret_cast<uint8_t*>(&wLength), 2) != 2 || wLength != g_nRxBlockLength ||
            nQueued != 2 + int(wLength)) {
            __builtin_trap();
        }
    }
    return 0;
}
