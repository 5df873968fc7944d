#include "isdn/ConnectionHooks.h"

#include <cstring>

#include "isdn/ConnectionManager.h"
#include "isdn/IsdnFiles.h"
#include "isdn/IsdnReplies.h"
#include "isdn/IsdnSettings.h"
#include "isdn/ProtocolOutput.h"

uint8_t g_abRxBlock[kRxBlockSize];
size_t g_nRxBlockLength = 0;

namespace {
CIsdnHooks* g_pHooks = nullptr;
}

CIsdnHooks& GetIsdnHooks() {
    static CIsdnSessionHooks sessionHooks;
    return g_pHooks != nullptr ? *g_pHooks : sessionHooks;
}

void SetIsdnHooks(CIsdnHooks* hooks) { g_pHooks = hooks; }

void CIsdnSessionHooks::OnIncomingCall(int nSlot, const std::string& strCaller) {
    ProtocolPrintf("***** incoming call ,ID %d, caller: \"%s\" *****\n", nSlot, strCaller.c_str());
    if (AddConnId(nSlot) < 0) {
        ProtocolPrintf("***** no free slot available, rejecting call... *****\n");
        AnswerCallSlot(nSlot, 2, 0, 0, 0, nullptr);
    }
}

void CIsdnSessionHooks::OnSlotStateChanged(int nSlot, int nState) {
    if (nState == Disconnected) {
        RemoveConnId(FindConnId(nSlot));
    }
}

void CIsdnSessionHooks::OnDataReceived(int, const uint8_t* pData, size_t nLength, uint16_t, bool& bAnswer) {
    const size_t nKept = nLength < kRxBlockSize ? nLength : kRxBlockSize - 1;
    std::memcpy(g_abRxBlock, pData, nKept);
    g_abRxBlock[nKept] = 0;
    g_nRxBlockLength = nKept;
    if (g_bVerbose) {
        ProtocolBeginText();
        ProtocolAppendf("\nData block : ");
        for (size_t i = 0; i < nKept; ++i) {
            ProtocolAppendf("%02x", g_abRxBlock[i]);
        }
        ProtocolAppendf("\n");
        ProtocolHandOut(PROTOCOL_KIND_TEXT, nullptr, 0);
    }
    ClassifyPacket();
    WritePacketLogBytes(g_abRxBlock, nKept);
    bAnswer = true;
}

void CIsdnSessionHooks::ClassifyPacket() { ISDN_ClassifyPacket(); }

void CIsdnSessionHooks::WritePacketLogBytes(const uint8_t* pData, size_t nLength) {
    if (g_pPacketLog == nullptr) {
        return;
    }
    for (size_t i = 0; i < nLength && i < 15; ++i) {
        std::fprintf(g_pPacketLog, "%02x ", pData[i]);
    }
    std::fputc('\n', g_pPacketLog);
    std::fflush(g_pPacketLog);
}
