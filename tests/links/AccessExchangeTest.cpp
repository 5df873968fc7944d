// The access exchange shared by the serial, modem and USB links, over scripted link calls: how
// often a failed Enter is tried (the link's traits, counted afresh at each Enter), the failure lines,
// the prompt's three waits, and a link that goes in the middle.
#include <gtest/gtest.h>

#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include "links/AccessExchange.h"
#include "tests/links/SerialTestSupport.h"

namespace {

// A link whose traits give the Enter rule; it goes when the script says so.
class CScriptedAccessLink final : public CPacketLink {
public:
    CScriptedAccessLink(int nEnterTries, const char* szEnterFailed) {
        m_traits.nEnterTries = nEnterTries;
        m_traits.szEnterFailed = szEnterFailed;
    }
    bool SendFrame(const std::vector<uint8_t>&) override { return false; }
    int ReadPacket(uint8_t*, int) override { return -1; }
    bool IsLinkLost() override { return m_bLost; }
    const CPacketLinkTraits& Traits() const override { return m_traits; }

    bool m_bLost = false;

private:
    CPacketLinkTraits m_traits{};
};

struct AccessCase {
    const char* szName;
    int nEnterTries;
    std::deque<bool> enters;   // what each Enter send returns; true once the script ends
    std::deque<bool> prompts;  // what each prompt wait returns; false once the script ends
    bool bWordGoes;
    int nLoseLinkAtEnter;  // the link goes during this Enter send (0: never)
    bool bLoseLinkWithWord;
    AccessStart start;
    bool bExpectAccess;
    int nExpectEnters;
    int nExpectPromptWaits;
    std::vector<std::string> expectLines;  // in this order, others may stand between
};

void PrintTo(const AccessCase& c, std::ostream* os) { *os << c.szName; }

const char kEnterFailed[] = "..sending ENTER fail";

const std::vector<AccessCase> kAccessCases = {
    {"OneTryEndsAtTheFirstFailedEnter", 1, {false}, {true}, true, 0, false, AccessStart::Enter, false, 1, 0,
     {kEnterFailed}},
    {"FailedEntersAreTriedAgain", 3, {false, false}, {true}, true, 0, false, AccessStart::Enter, true, 3, 1,
     {"..ENTER was send", "..strings were received", "..access word and ENTER were sent"}},
    {"ThreeFailedEntersEndIt", 3, {false, false, false}, {true}, true, 0, false, AccessStart::Enter, false, 3, 0,
     {kEnterFailed}},
    {"EachEnterAfterAFailedPromptWaitHasItsOwnTries", 3, {false, false, true, false, false}, {false, true}, true, 0,
     false, AccessStart::Enter, true, 6, 2, {"..ENTER was send", "..ENTER was send", "..strings were received"}},
    {"ThreePromptWaitsAtMost", 3, {}, {}, true, 0, false, AccessStart::Enter, false, 3, 3,
     {"..ENTER was send", " : Fail to receive characters"}},
    {"AModemCallWaitsForThePromptFirst", 3, {}, {true}, true, 0, false, AccessStart::WaitPrompt, true, 0, 1,
     {"..strings were received"}},
    {"AFailedWordEndsIt", 3, {}, {true}, false, 0, false, AccessStart::Enter, false, 1, 1,
     {"..sending password fail"}},
    {"ALinkGoneDuringAFailedEnterEndsIt", 3, {false}, {true}, true, 1, false, AccessStart::Enter, false, 1, 0,
     {kEnterFailed}},
    {"ALinkGoneWithTheWordIsNoAccess", 3, {}, {true}, true, 0, true, AccessStart::Enter, false, 1, 1,
     {"..access word and ENTER were sent"}},
};

class AccessExchangeTest : public SerialLinkFixture, public ::testing::WithParamInterface<AccessCase> {};

TEST_P(AccessExchangeTest, FollowsTheScript) {
    AccessCase c = GetParam();
    CScriptedAccessLink link(c.nEnterTries, kEnterFailed);
    int nEnters = 0;
    int nPromptWaits = 0;
    const AccessCalls calls{[&] {
                                ++nEnters;
                                link.m_bLost = link.m_bLost || nEnters == c.nLoseLinkAtEnter;
                                const bool bGoes = c.enters.empty() || c.enters.front();
                                if (!c.enters.empty()) {
                                    c.enters.pop_front();
                                }
                                return bGoes;
                            },
                            [&] {
                                ++nPromptWaits;
                                const bool bCame = !c.prompts.empty() && c.prompts.front();
                                if (!c.prompts.empty()) {
                                    c.prompts.pop_front();
                                }
                                return bCame;
                            },
                            [&] {
                                link.m_bLost = c.bLoseLinkWithWord;
                                return c.bWordGoes;
                            }};

    EXPECT_EQ(RunAccessExchange(link, calls, c.start), c.bExpectAccess);
    EXPECT_EQ(nEnters, c.nExpectEnters);
    EXPECT_EQ(nPromptWaits, c.nExpectPromptWaits);
    EXPECT_TRUE(LinesInOrder(c.expectLines));
}

INSTANTIATE_TEST_SUITE_P(Scripts, AccessExchangeTest, ::testing::ValuesIn(kAccessCases),
                         [](const ::testing::TestParamInfo<AccessCase>& info) { return info.param.szName; });

using AccessExchangeLostLinkTest = SerialLinkFixture;

TEST_F(AccessExchangeLostLinkTest, ALinkAlreadyGoneGetsNoCall) {
    CScriptedAccessLink link(3, kEnterFailed);
    link.m_bLost = true;
    bool bCalled = false;
    const auto Call = [&] { return bCalled = true; };
    EXPECT_FALSE(RunAccessExchange(link, AccessCalls{Call, Call, Call}, AccessStart::Enter));
    EXPECT_FALSE(bCalled);
    EXPECT_TRUE(Lines().empty());
}

}  // namespace
