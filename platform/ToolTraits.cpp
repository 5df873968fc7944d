#include "platform/ToolTraits.h"

#include <atomic>

const ToolTraits kDbToolTraits{
    .szRegistryKey = "TKX Applications",
    .szAppTitle = "DataPorterTKX",
    .szTracePrefix = "DEdIzod_trace_",
    .bTraceMillisZeroPadded = true,
    .nSendBufferSize = 20480,
    .nRecvBufferSize = 32768,
    .numbering = SystemNumbering::Database,
    .tcpRequestWait = Milliseconds{6000},
    .linkTexts =
        {
            .bPortSetupLinesAreStatusLines = false,
            .bTraceSendBufferCount = false,
            .nReceivedDumpBelow = 20,
            .bReceiveErrorLines = true,
            .szSendDumpTitle = "RAWWriteData",
            .bTraceFirstSendTry = false,
            .bLogCloseRequest = false,
            .bReceivePollMarks = false,
            .bDataConnectLines = false,
        },
};
const ToolTraits kUpgradeToolTraits{
    .szRegistryKey = "Remote SW Upgrade Applications",
    .szAppTitle = "UpgradeTKX",
    .szTracePrefix = "ZIvezevo_trace_",
    .bTraceMillisZeroPadded = false,
    .nSendBufferSize = 8192,
    .nRecvBufferSize = 1024,
    .numbering = SystemNumbering::Upgrade,
    .tcpRequestWait = Milliseconds{10000},
    .linkTexts =
        {
            .bPortSetupLinesAreStatusLines = true,
            .bTraceSendBufferCount = true,
            .nReceivedDumpBelow = 50,
            .bReceiveErrorLines = false,
            .szSendDumpTitle = "Write Raw Data",
            .bTraceFirstSendTry = true,
            .bLogCloseRequest = true,
            .bReceivePollMarks = true,
            .bDataConnectLines = true,
        },
};

namespace {
std::atomic<const ToolTraits*> g_pToolTraits{&kDbToolTraits};
}

const ToolTraits& GetToolTraits() { return *g_pToolTraits.load(); }

void SetToolTraits(const ToolTraits& traits) { g_pToolTraits.store(&traits); }
