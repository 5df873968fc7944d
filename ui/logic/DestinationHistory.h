// The five-entry history of destinations: dial numbers of ISDN and modem jobs ("NO_Section") and IP
// addresses of TCP jobs ("IP_Section"); serial and USB jobs keep none. Entry 1 is the newest; ORDER
// is the list position to select when the User Information dialog opens.
//
// The list shows every stored entry in entry order, so a list position is the entry's rank among
// the non-empty entries. An empty destination is never stored, and a destination already listed
// stores its own position as ORDER.
#pragma once

#include <string>
#include <vector>

// "NO_Section", "IP_Section", or nullptr for a link without a history.
const char* HistorySectionOf(int nConnectionType);

struct HistoryListing {
    std::vector<std::string> astrItems;  // the non-empty entries, entry 1 first
    int nSelection = -1;                 // ORDER when it names a listed position, else -1
};

HistoryListing ReadHistoryListing(const char* szSection);

// After "&Next": a new destination becomes entry 1 (the others move down one, entry 5 is dropped)
// and ORDER 0; one equal (byte for byte) to an entry moves nothing and sets ORDER to that entry's
// list position; an empty destination changes nothing.
void StoreDestinationHistory(const char* szSection, const std::string& strDestination);
