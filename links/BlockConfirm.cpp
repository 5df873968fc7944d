#include "links/BlockConfirm.h"

#include "links/DbFileHeader.h"
#include "links/JobState.h"
#include "links/Numbering.h"
#include "links/StatusLog.h"
#include "platform/ProfileKeys.h"

namespace {

constexpr int kMaxUnansweredWaits = 3;

enum class ExchangeState { SendDatabaseInf, WaitDatabaseRes, SendStartReq, WaitStartAck };

// The range is complete: the file's header records that it holds the range.
void MarkRangeComplete(int nRow) {
    const uint8_t byBits = Flag1BitsOf(nRow);
    CDbFileHeader header(g_strDBFileName.Get());
    if (header.SetFlag1(byBits)) {
        MonitorPrintf("----------------- Success to set Flag1 : %x", byBits);
    } else {
        MonitorPrintf("----------------- Fail to set Flag1 : %x, GetError = %d", byBits, header.GetError());
    }
}

// DATABASE_INF / DATABASE_RES, then START_REQ / START_ACK.
bool RunExchange(CPacketLink& link, uint32_t dwAddress, uint32_t dwSize) {
    const uint8_t byService = ServiceCodeOf(g_nUpDownSelect.load());
    int nUnanswered = 0;
    ExchangeState state = ExchangeState::SendDatabaseInf;
    for (;;) {
        if (CheckLinkLost(link)) {
            return false;
        }
        switch (state) {
            case ExchangeState::SendDatabaseInf:
                if (!SendDatabaseInf(link, dwAddress, dwSize)) {
                    return false;
                }
                MonitorPrint(".Send DB start address and size");
                state = ExchangeState::WaitDatabaseRes;
                break;

            case ExchangeState::WaitDatabaseRes:
                if (WaitDatabaseRes(link)) {
                    nUnanswered = 0;
                    MonitorPrint("Receive DB info ACK");
                    state = ExchangeState::SendStartReq;
                } else if (++nUnanswered >= kMaxUnansweredWaits) {
                    return false;
                } else {
                    state = ExchangeState::SendDatabaseInf;
                }
                break;

            case ExchangeState::SendStartReq:
                if (!SendStartReq(link, byService)) {
                    return false;
                }
                MonitorPrint(".Start was requested");
                state = ExchangeState::WaitStartAck;
                break;

            case ExchangeState::WaitStartAck:
                if (WaitStartAck(link)) {
                    MonitorPrint(" : Ready to start");
                    return true;
                }
                if (++nUnanswered >= kMaxUnansweredWaits) {
                    return false;
                }
                state = ExchangeState::SendStartReq;
                break;
        }
    }
}

}  // namespace

bool ConfirmDbBlock(CPacketLink& link, bool& bMore) {
    const CPacketLinkTraits& traits = link.Traits();
    if (traits.bClearBuffersAtConfirm) {
        g_abSendBuffer.Clear();
        g_abRecvBuffer.Clear();
    }

    const int nRow = ReadProfileInt(kProfDBRange);
    int nCount = 0;
    if (!CDbFileHeader::GetBlockCount(nRow, nCount)) {
        return false;
    }
    if (traits.bLogMaxBlockNumber) {
        MonitorPrintf("Max Block Number : %d", nCount);
    }

    const int nBlock = g_nBlockNumber.load();
    if (nBlock >= nCount) {
        MarkRangeComplete(nRow);
        bMore = false;
        return true;
    }

    bMore = true;
    MonitorPrintf("-------- Block Number : %d/%d -------", nBlock + 1, nCount);
    uint32_t dwAddress = 0;
    uint32_t dwSize = 0;
    if (!CDbFileHeader::GetBlockAddress(nRow, dwAddress, nBlock) || !CDbFileHeader::GetBlockSize(nRow, dwSize, nBlock)) {
        WriteTraceLine("Invalid DB Range chosen");
        return false;
    }

    g_nBlockNumber.store(nBlock + 1);
    MonitorPrintf(traits.szBlockAddressFormat, static_cast<unsigned>(dwAddress), static_cast<unsigned>(dwSize));
    const CDbFileHeader header;
    m_dwDBSize.store(dwSize);
    g_dwTotalBytes.store(dwSize);
    g_dwDBFileOffset.store(static_cast<uint32_t>(DB_HEADER_SIZE) + dwAddress - header.m_dwBaseAddress);
    MonitorPrintf("DB File Offset = 0x%X, DB data Size = 0x%X", static_cast<unsigned>(g_dwDBFileOffset.load()),
                  static_cast<unsigned>(dwSize));

    return RunExchange(link, dwAddress, dwSize);
}

void ResetRangeFlag1(int nRow) {
    const uint8_t byBits = Flag1BitsOf(nRow);
    CDbFileHeader header(g_strDBFileName.Get());
    if (header.ResetFlag1(byBits)) {
        MonitorPrintf("----------------- Success to reset Flag1 : %x", byBits);
    } else {
        MonitorPrintf("----------------- Fail to reset Flag1 : %x, GetError = %d", byBits, header.GetError());
    }
}
