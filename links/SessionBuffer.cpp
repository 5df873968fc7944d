#include "links/SessionBuffer.h"

#include <algorithm>
#include <cstring>

CSessionBuffer::CSessionBuffer(int nCapacity) : m_abData(static_cast<size_t>(std::max(nCapacity, 0))) {}

void CSessionBuffer::Reset(int nSize) {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_abData.assign(static_cast<size_t>(std::max(nSize, 0)), 0);
    m_nCount = 0;
}

void CSessionBuffer::Clear() {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_nCount = 0;
}

int CSessionBuffer::Count() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_nCount;
}

int CSessionBuffer::Size() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return static_cast<int>(m_abData.size());
}

int CSessionBuffer::Append(const uint8_t* pBytes, int nLength) {
    std::lock_guard<std::mutex> guard(m_mutex);
    const int nRoom = static_cast<int>(m_abData.size()) - m_nCount;
    const int nTaken = std::clamp(nLength, 0, nRoom);
    if (nTaken > 0) {
        std::memcpy(m_abData.data() + m_nCount, pBytes, static_cast<size_t>(nTaken));
        m_nCount += nTaken;
    }
    return nTaken;
}

void CSessionBuffer::Consume(int nLength) {
    std::lock_guard<std::mutex> guard(m_mutex);
    const int nDropped = std::clamp(nLength, 0, m_nCount);
    std::memmove(m_abData.data(), m_abData.data() + nDropped, static_cast<size_t>(m_nCount - nDropped));
    m_nCount -= nDropped;
}

std::vector<uint8_t> CSessionBuffer::Pending() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return std::vector<uint8_t>(m_abData.begin(), m_abData.begin() + m_nCount);
}
