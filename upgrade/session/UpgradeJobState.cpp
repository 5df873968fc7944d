#include "upgrade/session/UpgradeJobState.h"

std::atomic<uint16_t> g_wChecksum{0};
