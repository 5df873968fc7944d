// The simulated ISDN controller on its own: the call's messages in order, and the limit of seven
// unanswered DATA_B3_IND.
#include <gtest/gtest.h>

#include <vector>

#include "sim/SimCapiCodec.h"
#include "sim/SimCapiController.h"

namespace {

using namespace simcapi;

SimBytes Req(uint8_t byCommand, uint16_t wNumber, uint32_t dwAddress) {
    return Writer(1, byCommand, kReq, wNumber, dwAddress).Finish();
}

// The (command, subcommand) of everything waiting, in order.
std::vector<std::pair<uint8_t, uint8_t>> Drain(CSimCapiController& controller, std::vector<SimBytes>* pMessages = nullptr) {
    std::vector<std::pair<uint8_t, uint8_t>> kinds;
    while (auto message = controller.Get()) {
        kinds.emplace_back((*message)[4], (*message)[5]);
        if (pMessages != nullptr) pMessages->push_back(*message);
    }
    return kinds;
}

TEST(SimCapiController, AnswersACallAndHoldsAtMostSevenBlocksUnanswered) {
    CSimCapiController controller;
    controller.Put(Writer(1, kConnect, kReq, 3, 1).Finish());
    std::vector<SimBytes> messages;
    EXPECT_EQ(Drain(controller, &messages),
              (std::vector<std::pair<uint8_t, uint8_t>>{{kConnect, kConf}, {kConnectActive, kInd}}));
    EXPECT_EQ(Word(messages[0], 6), 3) << "the request's number is echoed";
    const uint32_t dwPlci = Dword(messages[0], 8);
    controller.Put(Req(kConnectB3, 0, dwPlci));
    messages.clear();
    EXPECT_EQ(Drain(controller, &messages),
              (std::vector<std::pair<uint8_t, uint8_t>>{{kConnectB3, kConf}, {kConnectB3Active, kInd}}));
    const uint32_t dwNcci = Dword(messages[0], 8);
    ASSERT_TRUE(controller.B3Up());

    for (uint8_t i = 0; i < 10; ++i) controller.SendBlock(SimBytes(4, i));
    messages.clear();
    EXPECT_EQ(Drain(controller, &messages).size(), CSimCapiController::kMaxUnansweredData);
    // Each answer lets one more through; the data follows the 30-byte message.
    controller.Put(Writer(1, kDataB3, kResp, Word(messages[0], 6), dwNcci).Word(Word(messages[0], 18)).Finish());
    messages.clear();
    ASSERT_EQ(Drain(controller, &messages).size(), 1u);
    EXPECT_EQ(messages[0].size(), 30u + 4u);
    EXPECT_EQ(messages[0][30], 7);
}

TEST(SimCapiController, KnobsHoldBackOrSpoilTheConfirmation) {
    CSimCapiController controller;
    controller.faults.noConfFor = {kListen};
    controller.Put(Req(kListen, 0, 1));
    EXPECT_TRUE(Drain(controller).empty());

    controller.faults = {};
    controller.faults.confInfo[kConnect] = 0x2003;
    controller.Put(Req(kConnect, 0, 1));
    std::vector<SimBytes> messages;
    ASSERT_EQ(Drain(controller, &messages).size(), 1u);
    EXPECT_EQ(Word(messages[0], 12), 0x2003);
    EXPECT_FALSE(controller.CallUp());
}

}  // namespace
