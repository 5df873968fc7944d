// What differs between the two tools that share this engine: where the profile lives, how the
// trace file is named and stamped, how large the session buffers are, how the profile numbers the
// models, how long a request to the LAN control thread may take, and the lines the shared serial
// port and socket code writes.
#pragma once

#include "platform/Clock.h"

// How a tool numbers the models in "Information"/"System Type" (links/Model.h turns the number
// into a model).
enum class SystemNumbering { Database, Upgrade };

// The lines of the serial port, the send buffer and the LAN sockets that differ between the tools.
struct LinkTextTraits {
    // CSerialPort::Open's "COM handle [%x]", "SetTimeouts ERROR" and "SetState Error!" are status
    // lines (also in the monitor), not trace lines only.
    bool bPortSetupLinesAreStatusLines;
    // "g_nCountSendBuffer is %d" goes to the trace file after each append to the send buffer.
    bool bTraceSendBufferCount;
    // The control socket dumps its receive buffer ("Socket-Received[+%d=%d]:") while it holds
    // fewer bytes than this after a receive.
    int nReceivedDumpBelow;
    // "Receive socket error, size : %d" when the control socket's receive fails.
    bool bReceiveErrorLines;
    // The title of a short send's dump, before "[%d/%d]:".
    const char* szSendDumpTitle;
    // "%d/%d" (bytes sent or -1, bytes pending) after the first try of a control socket send.
    bool bTraceFirstSendTry;
    // "OnSocketClose" as a status line when the close request comes.
    bool bLogCloseRequest;
    // ".-" as a status line while the receive request polls, at the poll counts 0 and 19.
    bool bReceivePollMarks;
    // The data connection's " TCP Socket Connect() : success \n" and
    // " [ERROR] TCP Socket Create()[error:%d]\n" status lines.
    bool bDataConnectLines;
};

struct ToolTraits {
    const char* szRegistryKey;     // profile folder: "TKX Applications"
    const char* szAppTitle;        // profile file's base name: "DataPorterTKX"
    const char* szTracePrefix;     // trace file: <start-up dir>/<prefix><stamp>.txt
    bool bTraceMillisZeroPadded;   // "[hh:mm:ss.005]" (true) or "[hh:mm:ss.5  ]" (false)
    int nSendBufferSize;           // session send buffer capacity
    int nRecvBufferSize;           // session receive buffer capacity
    SystemNumbering numbering;     // the upgrade tool swaps System Types 1 and 2
    Milliseconds tcpRequestWait;   // a poster's wait for the control thread's answer
    LinkTextTraits linkTexts;
};

extern const ToolTraits kDbToolTraits;       // dbxfer
extern const ToolTraits kUpgradeToolTraits;  // swxfer

// The running tool's traits; the database tool's unless the program set others at start-up.
const ToolTraits& GetToolTraits();
void SetToolTraits(const ToolTraits& traits);
