// Job state of the upgrade tool beyond the shared job state (links/JobState.h).
//
// The upgrade dialogs fill the shared names: g_strDBFileName (the image path), g_dwProgressTotal
// (the image length), g_strDestination, g_strSystemName, g_nPortIndex, g_nBaudIndex and
// g_abAdminPassword; they read g_bTransferSuccess, g_strVersion and g_nResultCode after the
// session is done.
#pragma once

#include <atomic>
#include <cstdint>

// The image checksum: the 16-bit wrapping sum of every byte of the image, computed once per
// session by its connect step and carried by every image CHECKSUM_INF of the session.
extern std::atomic<uint16_t> g_wChecksum;
