#include "links/ByteQueue.h"

#include <algorithm>
#include <cstring>
#include <new>

CByteQueue::CByteQueue() : CByteQueue(kDefaultCapacity) {}

CByteQueue::CByteQueue(int nCapacity) { AllocateLocked(nCapacity); }

CByteQueue::~CByteQueue() = default;

void CByteQueue::AllocateLocked(int nSize) {
    m_pBuffer.reset();
    m_nCapacity = std::max(nSize, 0);
    m_nHead = 0;
    m_nTail = 0;
    if (m_nCapacity > 0) {
        m_pBuffer.reset(new (std::nothrow) uint8_t[static_cast<size_t>(m_nCapacity)]);
    }
    m_nState = m_pBuffer ? STATE_EMPTY : STATE_NOBUFFER;
}

int CByteQueue::CountLocked() const {
    switch (m_nState) {
        case STATE_FULL:
            return m_nCapacity;
        case STATE_DATA:
            return (m_nTail - m_nHead + m_nCapacity) % m_nCapacity;
        default:
            return 0;
    }
}

void CByteQueue::Allocate(int nSize) {
    std::lock_guard<std::mutex> guard(m_cs);
    AllocateLocked(nSize);
}

int CByteQueue::PutByte(uint8_t byte) {
    std::lock_guard<std::mutex> guard(m_cs);
    if (m_nState == STATE_NOBUFFER) {
        return BQ_NOBUFFER;
    }
    if (m_nState == STATE_FULL) {
        return BQ_FULL;
    }
    m_pBuffer[static_cast<size_t>(m_nTail)] = byte;
    m_nTail = (m_nTail + 1) % m_nCapacity;
    m_nState = m_nTail == m_nHead ? STATE_FULL : STATE_DATA;
    return BQ_DONE;
}

int CByteQueue::GetByte(uint8_t& byte) {
    std::lock_guard<std::mutex> guard(m_cs);
    if (m_nState == STATE_NOBUFFER) {
        return BQ_NOBUFFER;
    }
    if (m_nState == STATE_EMPTY) {
        return BQ_EMPTY;
    }
    byte = m_pBuffer[static_cast<size_t>(m_nHead)];
    m_nHead = (m_nHead + 1) % m_nCapacity;
    m_nState = m_nHead == m_nTail ? STATE_EMPTY : STATE_DATA;
    return BQ_DONE;
}

int CByteQueue::Write(const uint8_t* pBytes, int nCount) {
    std::lock_guard<std::mutex> guard(m_cs);
    if (m_nState == STATE_NOBUFFER || nCount <= 0) {
        return 0;
    }
    const int nStored = std::min(nCount, m_nCapacity - CountLocked());
    int nDone = 0;
    while (nDone < nStored) {
        const int nRun = std::min(nStored - nDone, m_nCapacity - m_nTail);
        std::memcpy(m_pBuffer.get() + m_nTail, pBytes + nDone, static_cast<size_t>(nRun));
        m_nTail = (m_nTail + nRun) % m_nCapacity;
        nDone += nRun;
    }
    if (nStored > 0) {
        m_nState = m_nTail == m_nHead ? STATE_FULL : STATE_DATA;
    }
    return nStored;
}

int CByteQueue::Read(uint8_t* pBuffer, int nCount) {
    std::lock_guard<std::mutex> guard(m_cs);
    if (m_nState == STATE_NOBUFFER || nCount <= 0) {
        return 0;
    }
    const int nTaken = std::min(nCount, CountLocked());
    int nDone = 0;
    while (nDone < nTaken) {
        const int nRun = std::min(nTaken - nDone, m_nCapacity - m_nHead);
        std::memcpy(pBuffer + nDone, m_pBuffer.get() + m_nHead, static_cast<size_t>(nRun));
        m_nHead = (m_nHead + nRun) % m_nCapacity;
        nDone += nRun;
    }
    if (nTaken > 0) {
        m_nState = m_nHead == m_nTail ? STATE_EMPTY : STATE_DATA;
    }
    return nTaken;
}

void CByteQueue::Clear() {
    std::lock_guard<std::mutex> guard(m_cs);
    AllocateLocked(m_nCapacity > 0 ? m_nCapacity : kDefaultCapacity);
}

void CByteQueue::Reset(int nSize) { Allocate(nSize); }

bool CByteQueue::IsEmpty() {
    std::lock_guard<std::mutex> guard(m_cs);
    return m_nState == STATE_EMPTY || m_nState == STATE_NOBUFFER;
}

int CByteQueue::GetCapacity() {
    std::lock_guard<std::mutex> guard(m_cs);
    return m_nCapacity;
}

int CByteQueue::GetState() {
    std::lock_guard<std::mutex> guard(m_cs);
    return m_nState;
}

int CByteQueue::GetFreeSpace() {
    std::lock_guard<std::mutex> guard(m_cs);
    return m_nState == STATE_NOBUFFER ? 0 : m_nCapacity - CountLocked();
}

int CByteQueue::GetCount() {
    std::lock_guard<std::mutex> guard(m_cs);
    return CountLocked();
}
