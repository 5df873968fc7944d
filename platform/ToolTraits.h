// What differs between the two tools that share this engine: where the profile lives, how the
// trace file is named and stamped, how large the session buffers are, how the profile numbers the
// models and how long a request to the LAN control thread may take.
#pragma once

#include "platform/Clock.h"

// How a tool numbers the models in "Information"/"System Type" (links/Model.h turns the number
// into a model).
enum class SystemNumbering { Database, Upgrade };

struct ToolTraits {
    const char* szRegistryKey;     // profile folder: "TKX Applications"
    const char* szAppTitle;        // profile file's base name: "DataPorterTKX"
    const char* szTracePrefix;     // trace file: <start-up dir>/<prefix><stamp>.txt
    bool bTraceMillisZeroPadded;   // "[hh:mm:ss.005]" (true) or "[hh:mm:ss.5  ]" (false)
    int nSendBufferSize;           // session send buffer capacity
    int nRecvBufferSize;           // session receive buffer capacity
    SystemNumbering numbering;     // the upgrade tool swaps System Types 1 and 2
    Milliseconds tcpRequestWait;   // a poster's wait for the control thread's answer
};

extern const ToolTraits kDbToolTraits;       // dbxfer
extern const ToolTraits kUpgradeToolTraits;  // swxfer

// The running tool's traits; the database tool's unless the program set others at start-up.
const ToolTraits& GetToolTraits();
void SetToolTraits(const ToolTraits& traits);
