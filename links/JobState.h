// The job state: what one upload or download is, and how far it has come. The front end fills it
// from its dialogs before it starts the session thread; the session, control and transfer threads
// update it; the GUI's timer shows it. Integers and flags are atomic; strings and the password are
// copied in and out under a lock.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "links/ByteQueue.h"
#include "links/SessionBuffer.h"
#include "platform/Event.h"
#include "platform/Locked.h"

using AdminPassword = std::array<uint8_t, 4>;  // first byte 0: no password

extern std::atomic<int> g_nWizardStep;       // current wizard step
extern std::atomic<int> g_nResultCode;       // result of the last session; -1 while none has ended
extern CEvent g_evStart;                     // auto-reset: releases the session thread
extern std::atomic<bool> g_bBusy;            // a job runs
extern std::atomic<bool> g_bTransferSuccess; // the last block's data step succeeded
extern std::atomic<bool> g_bUserAbort;       // the user confirmed Quit during an ISDN job
extern std::atomic<bool> g_bUsbDetached;     // the USB device has gone
extern std::atomic<int> g_nUpDownSelect;     // 0 upload, 1 download
extern std::atomic<int> g_nResetCheck;       // 1: the system restarts after a successful upload

extern CLocked<std::string> g_strDBFileName;   // the job's ".usr" file
extern CLocked<std::string> g_strDestination;  // IP address or dial number
extern CLocked<std::string> g_strSystemName;   // model name shown to the user
extern CLocked<std::string> g_strVersion;      // the system's software version text
extern CLocked<std::string> g_strStatus;       // current state word

extern std::atomic<int> g_nPortIndex;   // COM port, 0 = COM1
extern std::atomic<int> g_nBaudIndex;   // index into g_anBaudRate
inline constexpr int kBaudRateCount = 7;
extern const int g_anBaudRate[kBaudRateCount];  // 1200 ... 57600

extern CLocked<AdminPassword> g_abAdminPassword;  // never logged, shown or stored
extern std::atomic<int> g_hModemComm;             // the modem call's port descriptor; -1 none
extern std::atomic<bool> g_bCallConnected;        // the modem call is connected
extern std::atomic<bool> g_bCallAlive;            // the modem call attempt has not been given up

// Progress shown to the user.
extern std::atomic<uint32_t> g_dwTotalBytes;
extern std::atomic<uint32_t> g_dwCurrentBytes;
extern std::atomic<int> g_nRetryCount;
extern std::atomic<uint32_t> g_dwProgressTotal;  // progress bar denominator (ISDN total, image length)

// The block under way.
extern std::atomic<int> g_nBlockNumber;        // index of the next block of the range
extern std::atomic<uint32_t> m_dwDBSize;       // size of the current block
extern std::atomic<uint32_t> g_dwDBFileOffset; // its offset in the ".usr" file

// Received bytes on their way to the readers, and whether they go there (1) or to the session
// receive buffer (0, packet phase).
extern CByteQueue g_ReceiveQueue;
extern std::atomic<bool> g_bQueueMode;
inline constexpr int kReceiveQueueSize = 32768;

// Session buffers (capacities from the tool traits).
extern CSessionBuffer g_abSendBuffer;
extern CSessionBuffer g_abRecvBuffer;
