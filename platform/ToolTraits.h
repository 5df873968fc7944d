// What differs between the two tools that share this engine: where the profile lives, how the
// trace file is named and stamped, and how large the session buffers are.
#pragma once

struct ToolTraits {
    const char* szRegistryKey;     // profile folder: "TKX Applications"
    const char* szAppTitle;        // profile file's base name: "DataPorterTKX"
    const char* szTracePrefix;     // trace file: <start-up dir>/<prefix><stamp>.txt
    bool bTraceMillisZeroPadded;   // "[hh:mm:ss.005]" (true) or "[hh:mm:ss.5  ]" (false)
    int nSendBufferSize;           // session send buffer capacity
    int nRecvBufferSize;           // session receive buffer capacity
};

extern const ToolTraits kDbToolTraits;       // dbxfer
extern const ToolTraits kUpgradeToolTraits;  // swxfer

// The running tool's traits; the database tool's unless the program set others at start-up.
const ToolTraits& GetToolTraits();
void SetToolTraits(const ToolTraits& traits);
