#include "transfer/TransferLink.h"

#include <algorithm>

#include "transfer/ZmodemSession.h"

void CTransferLink::WaitForInput(Milliseconds timeout) { ClockSleep(timeout); }

int CTransferLink::BytePollIndexAt(Milliseconds waited) const {
    return std::min(static_cast<int>(waited / kBytePollInterval), ByteReadPolls() - 1);
}

int CTransferLink::FastDataSend(CZmodemSession&) { return -1; }

int CTransferLink::FastDataReceive(CZmodemSession&) { return -1; }
