// The common ground of the upgrade tool's headless dialog tests: the database tool's fixture (an
// empty memory profile, a fresh trace and access-word folder, the job state of a fresh program)
// with the upgrade tool's traits, and image files made in the test's folder.
#pragma once

#include <filesystem>
#include <string>

#include "tests/dbtool/DbToolFixture.h"
#include "tests/support/ScopedGlobals.h"

class UpgradeLogicTest : public DbToolTest {
protected:
    UpgradeLogicTest();

    // A file of the given bytes in the test's folder; returns its path.
    std::string MakeFile(const std::string& strName, const std::string& strBytes);
    // An image: the tag, then nBody bytes.
    std::string MakeImage(const std::string& strName, size_t nBody = 100);

private:
    CScopedToolTraits m_traits;
};
