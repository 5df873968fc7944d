#include "ui/logic/DestinationHistory.h"

#include <array>

#include "links/Numbering.h"
#include "platform/ProfileKeys.h"

namespace {

std::array<std::string, kHistoryEntries> ReadEntries(const char* szSection) {
    std::array<std::string, kHistoryEntries> astrEntries;
    for (int n = 0; n < kHistoryEntries; ++n) {
        astrEntries[n] = GetProfile().GetProfileString(szSection, HistoryEntryKey(szSection, n + 1), "");
    }
    return astrEntries;
}

}  // namespace

const char* HistorySectionOf(int nConnectionType) {
    switch (nConnectionType) {
        case CONN_ISDN:
        case CONN_MODEM:
            return kSectionNo;
        case CONN_TCP:
            return kSectionIp;
        default:
            return nullptr;
    }
}

HistoryListing ReadHistoryListing(const char* szSection) {
    HistoryListing listing;
    for (std::string& strEntry : ReadEntries(szSection)) {
        if (!strEntry.empty()) {
            listing.astrItems.push_back(std::move(strEntry));
        }
    }
    const int nOrder = GetProfile().GetProfileInt(szSection, HistoryOrderKey(szSection), 0);
    if (nOrder >= 0 && nOrder < static_cast<int>(listing.astrItems.size())) {
        listing.nSelection = nOrder;
    }
    return listing;
}

void StoreDestinationHistory(const char* szSection, const std::string& strDestination) {
    if (strDestination.empty()) {
        return;
    }
    CProfile& profile = GetProfile();
    const std::array<std::string, kHistoryEntries> astrEntries = ReadEntries(szSection);
    int nPosition = 0;  // list position: rank among the non-empty entries
    for (const std::string& strEntry : astrEntries) {
        if (strEntry.empty()) {
            continue;
        }
        if (strEntry == strDestination) {
            profile.WriteProfileInt(szSection, HistoryOrderKey(szSection), nPosition);
            return;
        }
        ++nPosition;
    }
    for (int n = kHistoryEntries - 1; n > 0; --n) {
        profile.WriteProfileString(szSection, HistoryEntryKey(szSection, n + 1), astrEntries[n - 1]);
    }
    profile.WriteProfileString(szSection, HistoryEntryKey(szSection, 1), strDestination);
    profile.WriteProfileInt(szSection, HistoryOrderKey(szSection), 0);
}
