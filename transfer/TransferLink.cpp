#include "transfer/TransferLink.h"

void CTransferLink::WaitForInput(Milliseconds timeout) { ClockSleep(timeout); }

int CTransferLink::FastDataSend(CZmodemSession&) { return -1; }

int CTransferLink::FastDataReceive(CZmodemSession&) { return -1; }
