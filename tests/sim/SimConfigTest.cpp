// What a run may be configured as, and the database image it starts from.
#include <gtest/gtest.h>

#include <fstream>

#include "sim/SimConfig.h"
#include "sim/SimImage.h"
#include "sim/SimModels.h"
#include "sim/SimSystem.h"
#include "tests/sim/SimTestClient.h"

namespace {

SimConfig ValidConfig() {
    SimConfig config;
    config.strAccessWord = "abcdef";
    return config;
}

}  // namespace

TEST(SimConfig, RefusesWhatCannotRun) {
    struct Case {
        const char* szName;
        void (*change)(SimConfig&);
        bool bValid;
    };
    const Case cases[] = {
        {"the defaults with a word", [](SimConfig&) {}, true},
        {"System Type 6", [](SimConfig& c) { c.nSystemType = 6; }, true},
        {"System Type 7", [](SimConfig& c) { c.nSystemType = 7; }, false},
        {"System Type -1", [](SimConfig& c) { c.nSystemType = -1; }, false},
        {"a version text of 59 characters", [](SimConfig& c) { c.strVersion = std::string(59, 'v'); }, true},
        {"a version text of 60 characters", [](SimConfig& c) { c.strVersion = std::string(60, 'v'); }, false},
        {"no access word", [](SimConfig& c) { c.strAccessWord.clear(); }, false},
        {"five letters", [](SimConfig& c) { c.strAccessWord = "abcde"; }, false},
        {"seven letters", [](SimConfig& c) { c.strAccessWord = "abcdefg"; }, false},
        {"a capital", [](SimConfig& c) { c.strAccessWord = "abcdeF"; }, false},
        {"a digit", [](SimConfig& c) { c.strAccessWord = "abc1ef"; }, false},
        {"no peer time", [](SimConfig& c) { c.peerTimeLimit = SimMilliseconds(0); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        SimConfig config = ValidConfig();
        c.change(config);
        EXPECT_EQ(ValidateSimConfig(config).empty(), c.bValid) << ValidateSimConfig(config);
    }
}

TEST(SimConfig, FaultAndStepNamesReadBack) {
    for (SimFault eFault : {SimFault::None, SimFault::NoNegoStart, SimFault::WrongPassword, SimFault::RefuseService,
                            SimFault::Silence, SimFault::ForeignVersion, SimFault::Garbage, SimFault::StxNoise, SimFault::SplitBytes,
                            SimFault::LineLostClose, SimFault::LineLostKillPeer, SimFault::PeerAborts, SimFault::Echo, SimFault::NackOnce,
                            SimFault::WrongRestartAck}) {
        EXPECT_EQ(ParseSimFault(SimFaultName(eFault)), eFault) << SimFaultName(eFault);
    }
    for (SimStep eStep : {SimStep::Prompt, SimStep::Access, SimStep::Password, SimStep::Service, SimStep::Version,
                          SimStep::Database, SimStep::Start, SimStep::Data}) {
        EXPECT_EQ(ParseSimStep(SimStepName(eStep)), eStep) << SimStepName(eStep);
    }
    EXPECT_FALSE(ParseSimFault("bogus").has_value());
}

TEST(SimImage, ModelsHoldEveryBlockTheirTablesName) {
    // The largest block of each model's range tables, from the base address.
    const uint32_t adwLargest[kSimSystemTypeCount] = {0x1C0000, 0x305000, 0xD0000, 0x80000, 0x80000, 0x100000, 0x100000};
    for (int nType = 0; nType < kSimSystemTypeCount; ++nType) {
        SCOPED_TRACE(nType);
        const SimModel& model = *FindSimModel(nType);
        CSimImage image;
        image.Generate(model, 1);
        EXPECT_TRUE(image.Contains(model.dwBaseAddress, adwLargest[nType]));
        EXPECT_FALSE(image.Contains(model.dwBaseAddress, adwLargest[nType] + 1));
        EXPECT_EQ(image.Snapshot(), SimPseudoRandomBytes(adwLargest[nType], 1));
    }
}

TEST(SimImage, AShortFileIsPaddedAndALongOneRefused) {
    const SimModel& model = *FindSimModel(3);
    CTestFolder folder;
    const Bytes abContent{1, 2, 3};
    std::ofstream(folder.Path() / "short.img", std::ios::binary).write("\x01\x02\x03", 3);
    {
        std::ofstream file(folder.Path() / "long.img", std::ios::binary);
        const std::string strBytes(model.dwImageSize + 1, 'x');
        file.write(strBytes.data(), static_cast<std::streamsize>(strBytes.size()));
    }
    CSimImage image;
    std::string strError;
    ASSERT_TRUE(image.Load(model, (folder.Path() / "short.img").string(), strError)) << strError;
    const Bytes abImage = image.Snapshot();
    ASSERT_EQ(abImage.size(), model.dwImageSize);
    EXPECT_EQ(Bytes(abImage.begin(), abImage.begin() + 4), (Bytes{1, 2, 3, 0xFF}));
    EXPECT_EQ(abImage.back(), 0xFF);
    EXPECT_FALSE(image.Load(model, (folder.Path() / "long.img").string(), strError));
    EXPECT_FALSE(image.Load(model, (folder.Path() / "missing.img").string(), strError));
}

TEST(SimSystem, DoesNotStartOnABadConfiguration) {
    SimConfig config = ValidConfig();
    config.strImageFile = "/nonexistent/image";
    CSimSystem sim(config);
    std::string strError;
    EXPECT_FALSE(sim.Start(strError));
    EXPECT_NE(strError.find("/nonexistent/image"), std::string::npos) << strError;
    EXPECT_FALSE(sim.IsServing());
}
