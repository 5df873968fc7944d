#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <system_error>

CTempDir::CTempDir() {
    std::string strTemplate = (std::filesystem::temp_directory_path() / "tkx-test-XXXXXX").string();
    if (mkdtemp(strTemplate.data()) == nullptr) {
        ADD_FAILURE() << "cannot make a temporary directory from " << strTemplate;
        return;
    }
    m_path = strTemplate;
}

CTempDir::~CTempDir() {
    if (!m_path.empty()) {
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
    }
}
