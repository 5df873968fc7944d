// A fixed-capacity circular byte FIFO that one thread fills while another drains it.
// A state word tells full from empty, so the whole capacity is usable. Every operation takes the
// queue's lock; Write and Read move their bytes under one lock, as if byte by byte.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

// Result codes of the byte operations.
enum : int {
    BQ_DONE = 0,
    BQ_FULL = -1,
    BQ_EMPTY = -2,
    BQ_NOLOCK = -3,
    BQ_NOBUFFER = -4,
};

class CByteQueue {
public:
    // States (GetState).
    enum : int { STATE_EMPTY = 0, STATE_FULL = 1, STATE_DATA = 2, STATE_NOBUFFER = 3 };

    static constexpr int kDefaultCapacity = 20480;

    CByteQueue();
    explicit CByteQueue(int nCapacity);
    virtual ~CByteQueue();
    CByteQueue(const CByteQueue&) = delete;
    CByteQueue& operator=(const CByteQueue&) = delete;

    // Drops everything and starts afresh with new storage of nSize bytes; a size of 0 or less, or a
    // failed allocation, leaves the queue without a buffer.
    void Allocate(int nSize);
    int PutByte(uint8_t byte);
    int GetByte(uint8_t& byte);
    // Appends bytes until the first one refused; returns how many were stored.
    int Write(const uint8_t* pBytes, int nCount);
    // Takes up to nCount bytes; returns how many were taken.
    int Read(uint8_t* pBuffer, int nCount);
    // Drops the content (a queue of capacity 0 gets the default capacity).
    void Clear();
    // Drops the content and changes the capacity.
    void Reset(int nSize);
    bool IsEmpty();
    int GetCapacity();
    int GetState();
    // Bytes that Write could store now (0 without a buffer).
    int GetFreeSpace();
    int GetCount();

private:
    void AllocateLocked(int nSize);
    int CountLocked() const;

    std::mutex m_cs;
    std::unique_ptr<uint8_t[]> m_pBuffer;
    int m_nCapacity = 0;
    int m_nHead = 0;
    int m_nTail = 0;
    int m_nState = STATE_NOBUFFER;
};
