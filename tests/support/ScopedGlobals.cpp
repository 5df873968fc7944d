#include "tests/support/ScopedGlobals.h"

#include <stdlib.h>

#include <utility>

CScopedEnv::CScopedEnv(std::string strName, const std::optional<std::string>& value) : m_strName(std::move(strName)) {
    if (const char* szPrevious = getenv(m_strName.c_str())) {
        m_previous = szPrevious;
    }
    Apply(m_strName, value);
}

CScopedEnv::~CScopedEnv() { Apply(m_strName, m_previous); }

void CScopedEnv::Apply(const std::string& strName, const std::optional<std::string>& value) {
    if (value) {
        setenv(strName.c_str(), value->c_str(), 1);
    } else {
        unsetenv(strName.c_str());
    }
}
