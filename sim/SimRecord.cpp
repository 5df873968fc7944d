#include "sim/SimRecord.h"

void CSimRecorder::BeginSession() {
    std::lock_guard<std::mutex> guard(m_mutex);
    if (!m_open) {
        m_open.emplace();
        m_cvChanged.notify_all();
    }
}

void CSimRecorder::Update(const std::function<void(SimSessionRecord&)>& change) {
    std::lock_guard<std::mutex> guard(m_mutex);
    if (!m_open) {
        m_open.emplace();
    }
    change(*m_open);
    m_cvChanged.notify_all();
}

void CSimRecorder::EndSession(SimSessionEnd eEnd) {
    std::lock_guard<std::mutex> guard(m_mutex);
    if (!m_open) {
        return;
    }
    m_open->eEnd = eEnd;
    m_ended.push_back(std::move(*m_open));
    m_open.reset();
    m_cvChanged.notify_all();
}

bool CSimRecorder::HasOpenSession() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_open.has_value();
}

std::vector<SimSessionRecord> CSimRecorder::EndedSessions() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_ended;
}

SimSessionRecord CSimRecorder::LatestLocked() const {
    if (m_open) {
        return *m_open;
    }
    return m_ended.empty() ? SimSessionRecord{} : m_ended.back();
}

SimSessionRecord CSimRecorder::LatestSession() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return LatestLocked();
}

bool CSimRecorder::WaitForEndedSessions(size_t nCount, Milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cvChanged.wait_for(lock, timeout, [&] { return m_ended.size() >= nCount; });
}

bool CSimRecorder::WaitForLatest(const std::function<bool(const SimSessionRecord&)>& test, Milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cvChanged.wait_for(lock, timeout, [&] { return test(LatestLocked()); });
}
