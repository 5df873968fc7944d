// Scopes that change one process-wide setting for a test and put the previous one back at its end:
// the clock, the tool traits, the trace file's location, an environment variable.
#pragma once

#include <optional>
#include <string>

#include "links/StatusLog.h"
#include "platform/Clock.h"
#include "platform/ToolTraits.h"

class CScopedClock {
public:
    explicit CScopedClock(Clock& clock) : m_previous(GetClock()) { SetClock(&clock); }
    ~CScopedClock() { SetClock(&m_previous); }
    CScopedClock(const CScopedClock&) = delete;
    CScopedClock& operator=(const CScopedClock&) = delete;

private:
    Clock& m_previous;
};

class CScopedToolTraits {
public:
    explicit CScopedToolTraits(const ToolTraits& traits) : m_previous(GetToolTraits()) { SetToolTraits(traits); }
    ~CScopedToolTraits() { SetToolTraits(m_previous); }
    CScopedToolTraits(const CScopedToolTraits&) = delete;
    CScopedToolTraits& operator=(const CScopedToolTraits&) = delete;

private:
    const ToolTraits& m_previous;
};

class CScopedTraceLocation {
public:
    CScopedTraceLocation(const std::string& strWorkDir, const std::string& strStamp)
        : m_previous(GetTraceLocation()) {
        SetTraceLocation(strWorkDir, strStamp);
    }
    ~CScopedTraceLocation() { SetTraceLocation(m_previous.strWorkDir, m_previous.strStamp); }
    CScopedTraceLocation(const CScopedTraceLocation&) = delete;
    CScopedTraceLocation& operator=(const CScopedTraceLocation&) = delete;

private:
    TraceLocation m_previous;
};

// Sets (or, with nullopt, removes) an environment variable. Only while no other thread reads the
// environment.
class CScopedEnv {
public:
    CScopedEnv(std::string strName, const std::optional<std::string>& value);
    ~CScopedEnv();
    CScopedEnv(const CScopedEnv&) = delete;
    CScopedEnv& operator=(const CScopedEnv&) = delete;

private:
    static void Apply(const std::string& strName, const std::optional<std::string>& value);

    std::string m_strName;
    std::optional<std::string> m_previous;
};
