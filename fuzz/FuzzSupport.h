// What the fuzz targets share: a check that stops the run on a broken promise, one quiet process
// set-up (a driven clock, a profile in memory, no trace file), a scratch folder for the file
// readers, and the fuzz input taken apart into the choices and bytes a target needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Stops the run (libFuzzer keeps the input) when a promise of the code under test is broken.
#define FUZZ_CHECK(condition) ((condition) ? static_cast<void>(0) : FuzzCheckFailed(#condition, __FILE__, __LINE__))
[[noreturn]] void FuzzCheckFailed(const char* szCondition, const char* szFile, int nLine);

// Once per process: a ManualClock that moves to the end of every wait at once (the engine's pauses
// and time-outs cost nothing), a profile held in memory, a trace file that is /dev/null, the
// settings folder in the scratch folder, and no front end.
// Safe to call from every input; targets set the profile values they need (WriteProfileInt).
void FuzzSetUp();

// A folder of this process for the files a target writes; removed at exit.
const std::filesystem::path& FuzzScratchDir();
// Writes the bytes as the whole file.
void FuzzWriteFile(const std::filesystem::path& path, const uint8_t* pBytes, size_t nCount);

// The fuzz input, taken from the front: single choices first, then the bytes.
class CFuzzInput {
public:
    CFuzzInput(const uint8_t* pData, size_t nSize) : m_pData(pData), m_nSize(nSize) {}
    // The next byte, 0 when none is left.
    uint8_t TakeByte() { return m_nAt < m_nSize ? m_pData[m_nAt++] : 0; }
    // Up to nCount of the next bytes.
    std::vector<uint8_t> TakeBytes(size_t nCount);
    // Everything left.
    std::vector<uint8_t> TakeRest() { return TakeBytes(m_nSize - m_nAt); }

private:
    const uint8_t* m_pData;
    size_t m_nSize;
    size_t m_nAt = 0;
};

// Hands out bytes as a peer's reads would come: in pieces whose sizes follow a pattern picked by
// the input, so that frames and escapes are split at every kind of place.
class CPieceSource {
public:
    CPieceSource(std::vector<uint8_t> bytes, uint8_t byPattern);
    // Copies the next piece (at most nMax bytes) to pBuffer; 0 when nothing is left.
    int Next(uint8_t* pBuffer, int nMax);
    bool Empty() const { return m_nAt >= m_bytes.size(); }
    size_t Left() const { return m_bytes.size() - m_nAt; }
    // Drops what is left of the current piece (a port that purges its input).
    void DropCurrentPiece();
    // Drops everything not handed out yet.
    void DropAll() { m_nAt = m_nPieceEnd = m_bytes.size(); }
    // More bytes arrive behind the others.
    void Append(const std::vector<uint8_t>& bytes) { m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end()); }

private:
    size_t PieceSize();

    std::vector<uint8_t> m_bytes;
    size_t m_nAt = 0;
    size_t m_nPieceEnd = 0;  // end of the piece being handed out
    uint8_t m_byPattern;
    unsigned m_nPiece = 0;
};
