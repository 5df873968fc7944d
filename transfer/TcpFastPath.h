// The LAN link's fast data paths: the database block as a raw byte stream on a second TCP
// connection to port 9777 of the system, instead of ZMODEM on the control connection. Nothing is
// framed and nothing is acknowledged; the data connection's end tells the system the data ended.
//
// Both run on the transfer worker after it has opened g_hDBFile and set up the session's state;
// each reports progress to the "File Transferring" window and returns 0 or a failure code. Each
// pauses 500 ms before it connects and 1000 ms after a success. Every wait on the data connection
// is bounded (kFastDataIdleLimit without a byte moving ends it) and ends early on the window's
// Cancel or on the loss of the control connection.
#pragma once

#include "links/TcpThread.h"
#include "platform/Clock.h"

class CZmodemSession;

// The longest time the data connection may stand still.
inline constexpr Milliseconds kFastDataIdleLimit{30000};

// Upload: every byte from the block's start (g_dwDBFileOffset + lTxFileOffset) to the end of the
// file goes out. 0 when all went; -1 when the connection could not be made, the file could not be
// read, a send failed, the window was cancelled or a connection went down.
int TCP_FASTDataSend(CZmodemSession& session, CTCPThread& thread);

// Download: exactly m_dwDBSize bytes are written from g_dwDBFileOffset on, never a byte beyond.
// 0 when they all came (the system may close the connection right after the last byte); -1 when
// the connection could not be made, closed early, failed, stood still too long, the window was
// cancelled or the control connection went down; 64 when a file write fell short.
int TCP_FASTDataReceive(CZmodemSession& session, CTCPThread& thread);
