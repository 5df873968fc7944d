// The session send and receive buffers: frames are appended to the send buffer and written out in
// one write; received bytes gather in the receive buffer until a packet reader takes a frame.
// The TCP control thread fills the receive buffer while the session thread reads it, so every
// access goes through the buffer's lock.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

class CSessionBuffer {
public:
    explicit CSessionBuffer(int nCapacity);
    CSessionBuffer(const CSessionBuffer&) = delete;
    CSessionBuffer& operator=(const CSessionBuffer&) = delete;

    // Drops the content and sets the capacity.
    void Reset(int nSize);
    // Drops the content.
    void Clear();

    int Count() const;
    int Size() const;

    // Appends as many of the bytes as fit; returns how many did.
    int Append(const uint8_t* pBytes, int nLength);
    // Removes the first nLength bytes (all, when fewer are pending).
    void Consume(int nLength);
    // A copy of the pending bytes.
    std::vector<uint8_t> Pending() const;

    // Runs fn(data, count, capacity) under the lock, for readers and writers that work on the bytes
    // in place: data points at the capacity bytes of storage, count at the pending count (which fn
    // may change, within 0 to capacity). Returns what fn returns.
    template <typename Fn>
    auto WithLock(Fn&& fn) {
        std::lock_guard<std::mutex> guard(m_mutex);
        return fn(m_abData.data(), m_nCount, static_cast<int>(m_abData.size()));
    }

private:
    mutable std::mutex m_mutex;
    std::vector<uint8_t> m_abData;
    int m_nCount = 0;
};
