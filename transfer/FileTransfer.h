// The file-transfer session as the link sessions call it: RunZmodemSend (upload: PC to system) and
// RunZmodemReceive (download: system to PC) move one database block, m_dwDBSize bytes from
// g_dwDBFileOffset of the file, over the link the handle and the link code name.
//
// The runner runs on the calling session thread: it opens the "File Transferring" view through the
// front end, runs the transfer's worker thread and waits for its end. The view's Cancel asks the
// worker to stop; the worker then sends the cancel bytes itself (the link keeps one writer), and a
// cancelled transfer never reports success.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "transfer/TransferLinkFactory.h"

// Transfer result codes.
enum : int {
    ZM_DONE = 0,
    ZM_LINK_LOST = -3,       // the link was lost, or the fast path failed
    ZM_RETRIES = -4,         // receiver: retries used up before or in the data; sender: no usable ZRINIT
    ZM_RX_ABORTED = -5,      // receiver: ZABORT or cancel, retries used up waiting for ZDATA, ZEOF, ZFIN
    ZM_RX_WRITE_FAILED = -11,
    ZM_TX_GAVE_UP = -13,     // sender: ZABORT, retries or time-outs used up after the ZRINIT
};

// The record of one transfer for the calling data step.
struct ZmodemResult {
    std::time_t tStart = 0;   // start of the data phase
    std::time_t tEnd = 0;     // end of the worker
    std::string szFileName;   // RunZmodemReceive only: the local path the data went to
    uint32_t dwBytes = 0;     // bytes moved
    int nCps = 0;             // characters per second last shown
    int nErrors = 0;          // errors of the whole transfer
    int nResult = ZM_RETRIES; // the result code, also the runners' return value; 0: the block went through
};

enum class TransferDirection { Send, Receive };

// The runner on a link the caller has made (nullptr: no link, the transfer fails at once).
int RunZmodemOnLink(CTransferLink* pLink, const std::string& strPath, uint16_t wLinkCode,
                    TransferDirection direction, ZmodemResult& result);

int RunZmodemSend(const TransferLinkHandle& hLink, const std::string& strPath, uint16_t wLinkCode,
                  ZmodemResult& result);
int RunZmodemReceive(const TransferLinkHandle& hLink, const std::string& strPath, uint16_t wLinkCode,
                     ZmodemResult& result);
