// The five-entry destination history: what is listed when the User Information dialog opens and what
// "&Next" stores.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "links/Numbering.h"
#include "platform/ProfileKeys.h"
#include "tests/dbtool/DbToolFixture.h"
#include "ui/logic/DestinationHistory.h"

namespace {

using Entries = std::array<std::string, kHistoryEntries>;

class DestinationHistoryTest : public DbToolTest {
protected:
    void StoreEntries(const char* szSection, const Entries& entries, std::optional<int> nOrder = std::nullopt) {
        for (int n = 0; n < kHistoryEntries; ++n) {
            GetProfile().WriteProfileString(szSection, HistoryEntryKey(szSection, n + 1), entries[n]);
        }
        if (nOrder) {
            GetProfile().WriteProfileInt(szSection, HistoryOrderKey(szSection), *nOrder);
        }
    }

    static Entries StoredEntries(const char* szSection) {
        Entries entries;
        for (int n = 0; n < kHistoryEntries; ++n) {
            entries[n] = GetProfile().GetProfileString(szSection, HistoryEntryKey(szSection, n + 1), "");
        }
        return entries;
    }

    static int StoredOrder(const char* szSection) {
        return GetProfile().GetProfileInt(szSection, HistoryOrderKey(szSection), -99);
    }
};

TEST_F(DestinationHistoryTest, SectionFollowsTheLink) {
    EXPECT_STREQ(HistorySectionOf(CONN_ISDN), "NO_Section");
    EXPECT_STREQ(HistorySectionOf(CONN_MODEM), "NO_Section");
    EXPECT_STREQ(HistorySectionOf(CONN_TCP), "IP_Section");
    EXPECT_EQ(HistorySectionOf(CONN_SERIAL), nullptr);
    EXPECT_EQ(HistorySectionOf(CONN_USB), nullptr);
    EXPECT_EQ(HistorySectionOf(9), nullptr);
}

TEST_F(DestinationHistoryTest, FirstAddressOnAFreshProfileIsListedAndSelectedNextTime) {
    EXPECT_TRUE(ReadHistoryListing(kSectionIp).astrItems.empty());
    StoreDestinationHistory(kSectionIp, "192.168.0.10");
    const HistoryListing listing = ReadHistoryListing(kSectionIp);
    EXPECT_EQ(listing.astrItems, std::vector<std::string>{"192.168.0.10"});
    EXPECT_EQ(listing.nSelection, 0);
    EXPECT_EQ(StoredOrder(kSectionIp), 0);
}

TEST_F(DestinationHistoryTest, StoringADestination) {
    struct Case {
        const char* szName;
        Entries before;
        int nOrderBefore;
        std::string strDestination;
        Entries after;
        int nOrderAfter;
    };
    const Case cases[] = {
        {"a new one goes first", {"A", "B", "", "", ""}, 1, "C", {"C", "A", "B", "", ""}, 0},
        {"a sixth pushes the oldest out", {"A", "B", "C", "D", "E"}, 2, "F", {"F", "A", "B", "C", "D"}, 0},
        {"a listed one moves nothing and stores its position", {"A", "B", "C", "D", "E"}, 0, "D",
         {"A", "B", "C", "D", "E"}, 3},
        {"comparison is case-sensitive", {"host", "", "", "", ""}, 0, "HOST", {"HOST", "host", "", "", ""}, 0},
        // An empty destination is never stored: with all five in use it would push the oldest out and
        // become an entry that hides the others when the list is next filled.
        {"empty with all five in use", {"A", "B", "C", "D", "E"}, 4, "", {"A", "B", "C", "D", "E"}, 4},
        {"empty with a free entry", {"A", "", "", "", ""}, 0, "", {"A", "", "", "", ""}, 0},
        // The stored position is the listed position of the entry that matched (the list skips the
        // empty entry 2).
        {"matched entry behind a gap", {"A", "", "C", "D", ""}, 0, "D", {"A", "", "C", "D", ""}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        FreshProfile();
        StoreEntries(kSectionNo, c.before, c.nOrderBefore);
        StoreDestinationHistory(kSectionNo, c.strDestination);
        EXPECT_EQ(StoredEntries(kSectionNo), c.after);
        EXPECT_EQ(StoredOrder(kSectionNo), c.nOrderAfter);
        // What is stored is what the next opening lists and selects.
        const HistoryListing listing = ReadHistoryListing(kSectionNo);
        if (!c.strDestination.empty()) {
            ASSERT_GE(listing.nSelection, 0);
            EXPECT_EQ(listing.astrItems[static_cast<size_t>(listing.nSelection)], c.strDestination);
        }
    }
}

TEST_F(DestinationHistoryTest, ListingShowsEveryStoredEntryInOrder) {
    struct Case {
        const char* szName;
        Entries stored;
        std::optional<int> nOrder;
        std::vector<std::string> astrListed;
        int nSelection;
    };
    const Case cases[] = {
        {"all five", {"A", "B", "C", "D", "E"}, 2, {"A", "B", "C", "D", "E"}, 2},
        {"no ORDER selects the first", {"A", "B", "", "", ""}, std::nullopt, {"A", "B"}, 0},
        // An empty entry 1 hides none of the entries behind it.
        {"entry 1 empty", {"", "B", "C", "", ""}, 1, {"B", "C"}, 1},
        {"gaps", {"A", "", "C", "", "E"}, 2, {"A", "C", "E"}, 2},
        {"ORDER beyond the list", {"A", "B", "", "", ""}, 4, {"A", "B"}, -1},
        {"negative ORDER", {"A", "", "", "", ""}, -1, {"A"}, -1},
        {"nothing stored", {"", "", "", "", ""}, 0, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        FreshProfile();
        StoreEntries(kSectionIp, c.stored, c.nOrder);
        const HistoryListing listing = ReadHistoryListing(kSectionIp);
        EXPECT_EQ(listing.astrItems, c.astrListed);
        EXPECT_EQ(listing.nSelection, c.nSelection);
    }
}

TEST_F(DestinationHistoryTest, IsdnAndModemShareTheirHistoryAndTcpKeepsItsOwn) {
    StoreDestinationHistory(HistorySectionOf(CONN_ISDN), "0301234");
    StoreDestinationHistory(HistorySectionOf(CONN_MODEM), "0405678");
    StoreDestinationHistory(HistorySectionOf(CONN_TCP), "10.0.0.1");
    EXPECT_EQ(ReadHistoryListing(kSectionNo).astrItems, (std::vector<std::string>{"0405678", "0301234"}));
    EXPECT_EQ(ReadHistoryListing(kSectionIp).astrItems, std::vector<std::string>{"10.0.0.1"});
}

}  // namespace
