#include "platform/ToolTraits.h"

#include <atomic>

const ToolTraits kDbToolTraits{"TKX Applications", "DataPorterTKX", "DEdIzod_trace_", true, 20480, 32768,
                                SystemNumbering::Database, Milliseconds{6000},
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
                                }};
const ToolTraits kUpgradeToolTraits{"Remote SW Upgrade Applications", "UpgradeTKX", "ZIvezevo_trace_", false,
                                    8192, 1024, SystemNumbering::Upgrade, Milliseconds{10000},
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
                                    }};

namespace {
std::atomic<const ToolTraits*> g_pToolTraits{&kDbToolTraits};
}

const ToolTraits& GetToolTraits() { return *g_pToolTraits.load(); }

void SetToolTraits(const ToolTraits& traits) { g_pToolTraits.store(&traits); }
