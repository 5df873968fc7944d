#include "tests/upgrade_logic/UpgradeLogicFixture.h"

#include <fstream>

#include "platform/ToolTraits.h"

UpgradeLogicTest::UpgradeLogicTest() : m_traits(kUpgradeToolTraits) {}

std::string UpgradeLogicTest::MakeFile(const std::string& strName, const std::string& strBytes) {
    const std::filesystem::path path = m_dir.Path() / strName;
    std::ofstream(path, std::ios::binary) << strBytes;
    return path.string();
}

std::string UpgradeLogicTest::MakeImage(const std::string& strName, size_t nBody) {
    return MakeFile(strName, "QWRTZMLK" + std::string(nBody, '\x5a'));
}
